#include "engine/filesystem/tree.h"

#include "engine/filesystem/restart_ops.h"
#include "engine/report/setup_log.h"

namespace {

// The path of entry in the folder at path, for the log, the visitors and
// the deletions at the next restart: false when it does not fit.
bool EntryPath(const wchar_t* folder, const FolderEntry& entry, wchar_t (&path)[MAX_PATH])
{
    return entry.name != nullptr && Compose(path, {folder, L"\\", entry.name});
}

bool IsListed(DWORD listed)
{
    return listed == ERROR_SUCCESS || listed == ERROR_FILE_NOT_FOUND;
}

// An entry that is a link, or that became one since it was listed, stays
// where it is and is named in the log: what it names is never entered.
void LogNotFollowed(const wchar_t* path)
{
    LogLine({L"Left as it is, never followed: ", path, L" (a link, or replaced by one while setup ran)"});
}

bool ForEachFileHeld(const HeldFolder& folder, const wchar_t* path, size_t rootLength,
                     FunctionRef<bool(const wchar_t*, const wchar_t*, DWORD)> visit, int depth)
{
    if (depth > kMaxTreeDepth)
        return false;
    bool ok = true;
    DWORD listed = folder.ForEach([&](const FolderEntry& entry) {
        wchar_t child[MAX_PATH];
        HeldFolder below;
        if (!EntryPath(path, entry, child))
            ok = false;
        else if (!IsPlainFolder(entry.attributes))
            ok = visit(child, child + rootLength + 1, entry.attributes);
        else if (folder.Enter(entry, below, HeldFolder::Access::Read))
            ok = ForEachFileHeld(below, child, rootLength, visit, depth + 1);
        else if (GetLastError() == kNotAsListed)   // a folder swapped for a link: visited as the link
            ok = visit(child, child + rootLength + 1, entry.attributes | FILE_ATTRIBUTE_REPARSE_POINT);
        else
            ok = false;
        return ok;
    });
    return ok && IsListed(listed);
}

bool HoldsAnythingHeld(const HeldFolder& folder, int depth)
{
    if (depth > kMaxTreeDepth)
        return true;
    bool found = false;
    DWORD listed = folder.ForEach([&](const FolderEntry& entry) {
        HeldFolder below;
        found = entry.name == nullptr || !IsPlainFolder(entry.attributes) ||
                !folder.Enter(entry, below, HeldFolder::Access::Read) || HoldsAnythingHeld(below, depth + 1);
        return !found;
    });
    return found || !IsListed(listed);
}

bool RemoveHeldTree(HeldFolder& folder, const wchar_t* path, int depth, bool schedule, bool& scheduled,
                    AtRestart kind);

bool RemoveHeldEntry(const HeldFolder& parent, const wchar_t* parentPath, const FolderEntry& entry, int depth,
                     bool schedule, bool& scheduled, AtRestart kind)
{
    wchar_t path[MAX_PATH];
    if (!EntryPath(parentPath, entry, path))
        return false;
    DWORD error;
    if (IsPlainFolder(entry.attributes))
    {
        HeldFolder child;
        if (parent.Enter(entry, child, HeldFolder::Access::Change))
            return RemoveHeldTree(child, path, depth + 1, schedule, scheduled, kind);
        error = GetLastError();
    }
    else
        error = parent.Remove(entry);
    if (error == ERROR_SUCCESS)
        return true;
    if (error == kNotAsListed)
    {
        LogNotFollowed(path);
        return false;
    }
    if (!schedule || !DeleteAtRestart(path, kind))
        return false;
    scheduled = true;
    return true;
}

bool RemoveHeldTree(HeldFolder& folder, const wchar_t* path, int depth, bool schedule, bool& scheduled,
                    AtRestart kind)
{
    bool ok = depth <= kMaxTreeDepth;
    // A folder that cannot be listed is still removed or scheduled below.
    if (ok)
    {
        folder.ForEach([&](const FolderEntry& entry) {
            ok &= RemoveHeldEntry(folder, path, entry, depth, schedule, scheduled, kind);
            return true;
        });
    }
    // The folder itself, emptied now or by the deletions scheduled before it.
    if (folder.RemoveSelf() == ERROR_SUCCESS)
        return ok;
    if (!schedule || !DeleteAtRestart(path, kind))
        return false;
    scheduled = true;
    return ok;
}

bool RemoveEmptyHeldTree(HeldFolder& folder, int depth)
{
    bool ok = depth <= kMaxTreeDepth;
    if (ok)
    {
        folder.ForEach([&](const FolderEntry& entry) {
            HeldFolder below;
            ok &= entry.name != nullptr && IsPlainFolder(entry.attributes) &&
                  folder.Enter(entry, below, HeldFolder::Access::Change) && RemoveEmptyHeldTree(below, depth + 1);
            return ok;
        });
    }
    return ok && folder.RemoveSelf() == ERROR_SUCCESS;
}

bool MoveHeldEntries(const HeldFolder& from, const wchar_t* fromPath, const HeldFolder& to, const wchar_t* except,
                     int depth)
{
    bool ok = depth <= kMaxTreeDepth;
    DWORD listed = from.ForEach([&](const FolderEntry& entry) {
        if (entry.name != nullptr && except != nullptr && _wcsicmp(entry.name, except) == 0)
            return true;
        wchar_t path[MAX_PATH];
        if (!EntryPath(fromPath, entry, path))
        {
            ok = false;
            return true;
        }
        const DWORD error = from.Move(entry, to, entry.name);
        if (error == ERROR_SUCCESS)
            return true;
        if (error == kNotAsListed)
        {
            LogNotFollowed(path);
            ok = false;
            return true;
        }
        // A folder that cannot move whole moves entry by entry; an empty
        // folder left behind (another program's current folder) holds
        // nothing of the installation.
        HeldFolder child, made;
        ok &= IsPlainFolder(entry.attributes) && depth < kMaxTreeDepth &&
              from.Enter(entry, child, HeldFolder::Access::Change) && MakeOrEnter(to, entry.name, made) &&
              MoveHeldEntries(child, path, made, nullptr, depth + 1) && (child.RemoveSelf(), true);
        return true;
    });
    return ok && IsListed(listed);
}

}  // namespace

bool MakeOrEnter(const HeldFolder& folder, const wchar_t* name, HeldFolder& child)
{
    if (folder.MakeFolder(name, nullptr, child) == ERROR_SUCCESS)
        return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    bool entered = false;
    folder.Find(name, [&](const FolderEntry& entry) {
        entered = folder.Enter(entry, child, HeldFolder::Access::Change);
    });
    return entered;
}

bool RemoveEntryOf(const HeldFolder& folder, const wchar_t* folderPath, const FolderEntry& entry, bool schedule,
                   bool& scheduled, AtRestart kind)
{
    return RemoveHeldEntry(folder, folderPath, entry, 0, schedule, scheduled, kind);
}

bool HoldsAnything(const wchar_t* folder)
{
    HeldFolder held;
    return !held.Open(folder, HeldFolder::Access::Read) || HoldsAnythingHeld(held, 0);
}

bool RemoveTree(const wchar_t* folder, bool schedule, bool* scheduled, AtRestart kind)
{
    bool any = false;
    bool ok;
    HeldFolder held;
    if (held.Open(folder, HeldFolder::Access::Change))
        ok = RemoveHeldTree(held, folder, 0, schedule, any, kind);
    else if (GetLastError() == kNotAsListed)
    {
        LogNotFollowed(folder);
        ok = false;
    }
    else if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
        ok = true;
    else
    {
        // Held elsewhere or unreadable: the restart takes it.
        ok = schedule && DeleteAtRestart(folder, kind);
        any = ok;
    }
    if (scheduled != nullptr)
        *scheduled = any;
    return ok;
}

bool RemoveEmptyTree(const wchar_t* folder)
{
    HeldFolder held;
    return held.Open(folder, HeldFolder::Access::Change) && RemoveEmptyHeldTree(held, 0);
}

bool MoveEntries(const wchar_t* from, const wchar_t* to, const wchar_t* except)
{
    HeldFolder source, target;
    return source.Open(from, HeldFolder::Access::Change) && target.Open(to, HeldFolder::Access::Change) &&
           MoveHeldEntries(source, from, target, except, 0);
}

DWORD ForEachEntry(const wchar_t* folder, FunctionRef<bool(const wchar_t* child, DWORD attributes)> visit)
{
    HeldFolder held;
    if (!held.Open(folder, HeldFolder::Access::Read))
        return GetLastError();
    return held.ForEach([&](const FolderEntry& entry) {
        wchar_t child[MAX_PATH];
        return visit(EntryPath(folder, entry, child) ? child : nullptr, entry.attributes);
    });
}

bool ForEachFileBelow(const wchar_t* root,
                      FunctionRef<bool(const wchar_t* path, const wchar_t* relative, DWORD attributes)> visit)
{
    HeldFolder held;
    return held.Open(root, HeldFolder::Access::Read) && ForEachFileHeld(held, root, wcslen(root), visit, 0);
}

bool IsInUse(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

namespace {

// The one retry loop: with onlyWhileInUse, only while the refusal says that
// another program has the file or folder open.
bool Retried(int tenths, FunctionRef<bool()> attempt, bool onlyWhileInUse)
{
    for (int wait = 0;; ++wait)
    {
        if (attempt())
            return true;
        if (wait == tenths || (onlyWhileInUse && !IsInUse(GetLastError())))
            return false;
        Sleep(100);
    }
}

}  // namespace

bool RetriedWhileInUse(FunctionRef<bool()> attempt)
{
    return Retried(50, attempt, true);
}

bool RetriedFor(int tenths, FunctionRef<bool()> attempt)
{
    return Retried(tenths, attempt, false);
}

bool MoveFolder(const wchar_t* from, const wchar_t* to)
{
    return RetriedWhileInUse([&] { return MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH) != FALSE; });
}

namespace {

// Opens the file to for its flush: shared, and patient, as a scanner may be
// reading the new file already. INVALID_HANDLE_VALUE when it cannot.
HANDLE OpenForFlush(const wchar_t* path)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    RetriedWhileInUse([&] {
        file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    return file;
}

// The volume's own flush of the volume that holds path: true once done.
bool FlushVolumeOf(const wchar_t* path)
{
    wchar_t mount[MAX_PATH];
    wchar_t volume[MAX_PATH];
    if (!GetVolumePathNameW(path, mount, MAX_PATH))
        return false;
    // A drive's root opens as \\.\X:, a volume mounted in a folder by its
    // volume name, without the trailing backslash (with it, the name is the
    // volume's root folder, whose flush is that folder's alone).
    if (mount[0] != L'\0' && mount[1] == L':' && mount[2] == L'\\' && mount[3] == L'\0')
    {
        const wchar_t drive[] = {mount[0], L':', L'\0'};
        if (!Compose(volume, {L"\\\\.\\", drive}))
            return false;
    }
    else if (!GetVolumeNameForVolumeMountPointW(mount, volume, MAX_PATH) || wcslen(volume) < 2 ||
             volume[wcslen(volume) - 1] != L'\\')
        return false;
    else
        volume[wcslen(volume) - 1] = L'\0';
    HANDLE handle = CreateFileW(volume, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool flushed = FlushFileBuffers(handle) != FALSE;
    CloseHandle(handle);
    return flushed;
}

// One thread's share of the flushes: files first, first + step, ... It
// waits at the gate, so that every thread's flushes start together.
struct FlushShare
{
    HANDLE gate;
    const HANDLE* files;
    size_t count, first, step;
    DWORD error;
};

void FlushShareNow(FlushShare& share)
{
    for (size_t i = share.first; i < share.count; i += share.step)
    {
        if (!FlushFileBuffers(share.files[i]) && share.error == ERROR_SUCCESS)
            share.error = GetLastError();
    }
}

DWORD WINAPI FlushShareThread(void* parameter)
{
    FlushShare& share = *static_cast<FlushShare*>(parameter);
    WaitForSingleObject(share.gate, INFINITE);
    FlushShareNow(share);
    return 0;
}

// Every file's own flush, in up to kFlushThreads shares flushed side by
// side, this thread taking the first. A thread is made only for a share of
// four files or more: making one costs about what a flush does on a quick
// disk under Wine, and ten times more where 32-bit code runs emulated. A
// thread that cannot be made leaves its share to this one: slower, never
// skipped.
DWORD FlushEach(const HANDLE* files, size_t count)
{
    FlushShare shares[kFlushThreads];
    HANDLE threads[kFlushThreads] = {};
    size_t step = (count + 3) / 4;
    if (step > kFlushThreads)
        step = kFlushThreads;
    HANDLE gate = step > 1 ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
    for (size_t t = 0; t < step; ++t)
    {
        shares[t] = {gate, files, count, t, step, ERROR_SUCCESS};
        if (t > 0 && gate != nullptr)
            threads[t] = CreateThread(nullptr, 64 * 1024, FlushShareThread, &shares[t],
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    }
    if (gate != nullptr)
        SetEvent(gate);
    FlushShareNow(shares[0]);
    DWORD error = shares[0].error;
    for (size_t t = 1; t < step; ++t)
    {
        if (threads[t] == nullptr)
            FlushShareNow(shares[t]);
        else
        {
            WaitForSingleObject(threads[t], INFINITE);
            CloseHandle(threads[t]);
        }
        if (error == ERROR_SUCCESS)
            error = shares[t].error;
    }
    if (gate != nullptr)
        CloseHandle(gate);
    return error;
}

// Flushes the files held open: the volume at once, or each file.
DWORD FlushHeld(const wchar_t* root, const HANDLE* files, size_t count)
{
    if (count == 0 || FlushVolumeOf(root))
        return ERROR_SUCCESS;
    return FlushEach(files, count);
}

}  // namespace

bool CopyUnflushed(const wchar_t* from, const wchar_t* to, DWORD& error)
{
    error = ERROR_SUCCESS;
    if (!CopyFileW(from, to, TRUE))
    {
        error = GetLastError();
        return false;
    }
    // A file from a CD or a read-only share keeps its attribute in the copy:
    // installed files are never read-only, and the flush needs write access.
    DWORD attributes = GetFileAttributesW(to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    {
        attributes &= ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesW(to, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    }
    return true;
}

bool CopyFlushed(const wchar_t* from, const wchar_t* to, DWORD& error)
{
    if (!CopyUnflushed(from, to, error))
        return false;
    HANDLE file = OpenForFlush(to);
    bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (!flushed)
        error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return flushed;
}

bool FlushFilesBelow(const wchar_t* root, DWORD& error)
{
    // The files are held in batches of this many: a larger tree waits for
    // one such round of flushes a batch.
    constexpr size_t kBatch = 256;
    HANDLE files[kBatch];
    size_t count = 0;
    error = ERROR_SUCCESS;
    bool walked = ForEachFileBelow(root, [&](const wchar_t* path, const wchar_t*, DWORD attributes) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        {
            error = ERROR_CANT_ACCESS_FILE;   // a link is none of ours to flush
            return false;
        }
        HANDLE file = OpenForFlush(path);
        if (file == INVALID_HANDLE_VALUE)
        {
            error = GetLastError();
            return false;
        }
        files[count++] = file;
        if (count == kBatch)
        {
            error = FlushHeld(root, files, count);
            for (size_t i = 0; i < count; ++i)
                CloseHandle(files[i]);
            count = 0;
        }
        return error == ERROR_SUCCESS;
    });
    if (walked && error == ERROR_SUCCESS)
        error = FlushHeld(root, files, count);
    for (size_t i = 0; i < count; ++i)
        CloseHandle(files[i]);
    if (!walked && error == ERROR_SUCCESS)
        error = ERROR_BUFFER_OVERFLOW;
    return walked && error == ERROR_SUCCESS;
}

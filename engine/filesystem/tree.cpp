#include "engine/filesystem/tree.h"

#include "engine/outside/restart_ops.h"

namespace {

bool ForEachFileBelowDepth(const wchar_t* root, size_t rootLength,
                           FunctionRef<bool(const wchar_t*, const wchar_t*, DWORD)> visit, const wchar_t* folder,
                           int depth)
{
    if (depth > kMaxTreeDepth)
        return false;
    bool ok = true;
    DWORD listed = ForEachEntry(folder, [&](const wchar_t* child, DWORD attributes) {
        if (child == nullptr)
            ok = false;
        else if (IsPlainFolder(attributes))
            ok = ForEachFileBelowDepth(root, rootLength, visit, child, depth + 1);
        else
            ok = visit(child, child + rootLength + 1, attributes);
        return ok;
    });
    return ok && (listed == ERROR_SUCCESS || listed == ERROR_FILE_NOT_FOUND);
}

bool HoldsAnythingBelow(const wchar_t* folder, int depth)
{
    if (depth > kMaxTreeDepth)
        return true;
    bool found = false;
    DWORD listed = ForEachEntry(folder, [&](const wchar_t* child, DWORD attributes) {
        found = child == nullptr || !IsPlainFolder(attributes) || HoldsAnythingBelow(child, depth + 1);
        return !found;
    });
    return found || (listed != ERROR_SUCCESS && listed != ERROR_FILE_NOT_FOUND);
}

bool RemoveTreeBelow(const wchar_t* folder, int depth, bool schedule, bool& scheduled, AtRestart kind)
{
    bool ok = depth <= kMaxTreeDepth;
    auto remove = [&](const wchar_t* child, DWORD attributes) {
        if (child == nullptr)
            ok = false;
        else if (IsPlainFolder(attributes))
            ok &= RemoveTreeBelow(child, depth + 1, schedule, scheduled, kind);
        else
            ok &= RemoveEntry(child, attributes, schedule, scheduled, kind);
        return true;
    };
    // A folder that cannot be listed is still removed or scheduled below; a
    // path too long to list is a failure.
    if (ok && ForEachEntry(folder, remove) == ERROR_BUFFER_OVERFLOW)
        ok = false;
    // The folder itself, emptied now or by the deletions scheduled before it.
    if (RemoveDirectoryW(folder))
        return ok;
    if (!schedule || !DeleteAtRestart(folder, kind))
        return false;
    scheduled = true;
    return ok;
}

bool RemoveEmptyTreeBelow(const wchar_t* folder, int depth)
{
    bool ok = depth <= kMaxTreeDepth;
    if (ok)
    {
        ForEachEntry(folder, [&](const wchar_t* child, DWORD attributes) {
            ok &= child != nullptr && IsPlainFolder(attributes) && RemoveEmptyTreeBelow(child, depth + 1);
            return ok;
        });
    }
    return ok && RemoveDirectoryW(folder);
}

bool MoveEntriesBelow(const wchar_t* from, const wchar_t* to, const wchar_t* except, int depth)
{
    bool ok = depth <= kMaxTreeDepth;
    DWORD listed = ForEachEntry(from, [&](const wchar_t* child, DWORD attributes) {
        wchar_t target[MAX_PATH];
        if (child != nullptr && except != nullptr && _wcsicmp(wcsrchr(child, L'\\') + 1, except) == 0)
            return true;
        if (child == nullptr || !Compose(target, {to, wcsrchr(child, L'\\')}))
            ok = false;
        else if (!MoveFileExW(child, target, 0))
        {
            // An empty folder left behind (another program's current folder)
            // holds nothing of the installation.
            ok &= IsPlainFolder(attributes) && depth < kMaxTreeDepth &&
                  (CreateDirectoryW(target, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
                  MoveEntriesBelow(child, target, nullptr, depth + 1) && (RemoveDirectoryW(child), true);
        }
        return true;
    });
    return ok && (listed == ERROR_SUCCESS || listed == ERROR_FILE_NOT_FOUND);
}

}  // namespace

bool RemoveEntry(const wchar_t* path, DWORD attributes, bool schedule, bool& scheduled, AtRestart kind)
{
    if (IsPlainFolder(attributes))
        return RemoveTreeBelow(path, 0, schedule, scheduled, kind);
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(path) : DeleteFileW(path))
        return true;
    if (!schedule || !DeleteAtRestart(path, kind))
        return false;
    scheduled = true;
    return true;
}

bool HoldsAnything(const wchar_t* folder)
{
    return HoldsAnythingBelow(folder, 0);
}

bool RemoveTree(const wchar_t* folder, bool schedule, bool* scheduled, AtRestart kind)
{
    bool any = false;
    bool ok = RemoveTreeBelow(folder, 0, schedule, any, kind);
    if (scheduled != nullptr)
        *scheduled = any;
    return ok;
}

bool RemoveEmptyTree(const wchar_t* folder)
{
    return RemoveEmptyTreeBelow(folder, 0);
}

bool MoveEntries(const wchar_t* from, const wchar_t* to, const wchar_t* except)
{
    return MoveEntriesBelow(from, to, except, 0);
}

DWORD ForEachEntry(const wchar_t* folder, FunctionRef<bool(const wchar_t* child, DWORD attributes)> visit)
{
    wchar_t pattern[MAX_PATH];
    if (!Compose(pattern, {folder, L"\\*"}))
        return ERROR_BUFFER_OVERFLOW;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError();
    do
    {
        if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0)
            continue;
        wchar_t child[MAX_PATH];
        if (!visit(Compose(child, {folder, L"\\", entry.cFileName}) ? child : nullptr, entry.dwFileAttributes))
            break;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return ERROR_SUCCESS;
}

bool ForEachFileBelow(const wchar_t* root,
                      FunctionRef<bool(const wchar_t* path, const wchar_t* relative, DWORD attributes)> visit)
{
    return ForEachFileBelowDepth(root, wcslen(root), visit, root, 0);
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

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

bool CopyFlushed(const wchar_t* from, const wchar_t* to, DWORD& error)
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
    // A scanner may be reading the new file already: shared, and patient.
    HANDLE file = INVALID_HANDLE_VALUE;
    RetriedWhileInUse([&] {
        file = CreateFileW(to, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (!flushed)
        error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return flushed;
}

#include "engine/files.h"

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"

bool PathExists(const wchar_t* path)
{
    // The attributes answer as a directory search for the exact name would
    // (our paths hold no wildcards), without opening a search.
    return path[0] != L'\0' && wcspbrk(path, L"*?") == nullptr &&
           GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const wchar_t* path)
{
    DWORD attributes = path[0] != L'\0' ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool HoldsInstallation(const wchar_t* dir)
{
    wchar_t uninstaller[MAX_PATH];
    return Compose(uninstaller, {dir, L"\\Uninstall\\setup.exe"}) && PathExists(uninstaller);
}

namespace {

// True when folder holds a file, a link or anything unreadable below it.
// Links are never followed: what they point to is not ours to judge.
bool HoldsAnything(const wchar_t* folder, int depth)
{
    wchar_t pattern[MAX_PATH];
    if (depth > 32 || !Compose(pattern, {folder, L"\\*"}))
        return true;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_FILE_NOT_FOUND;
    bool found = false;
    do
    {
        if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0)
            continue;
        wchar_t child[MAX_PATH];
        bool plainFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        found = !plainFolder || !Compose(child, {folder, L"\\", entry.cFileName}) || HoldsAnything(child, depth + 1);
    } while (!found && FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

}  // namespace

bool IsForeignFolder(const wchar_t* dir)
{
    if (!PathExists(dir))
        return false;
    return !FolderExists(dir) || (!HoldsInstallation(dir) && HoldsAnything(dir, 0));
}

#include "engine/files.h"

#include <windows.h>
#include <wchar.h>

#include "config/setup_config.h"

#include "engine/ownership.h"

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
    // Every element of the mark is what it seems: a folder or a file of its
    // own, never a link. A link would send the removal to whatever it names.
    wchar_t folder[MAX_PATH];
    wchar_t uninstaller[MAX_PATH];
    if (!Compose(folder, {dir, L"\\Uninstall"}) || !Compose(uninstaller, {folder, L"\\setup.exe"}) ||
        !PathExists(dir))
        return false;
    DWORD mark = GetFileAttributesW(uninstaller);
    return IsPlainFolder(GetFileAttributesW(dir)) && IsPlainFolder(GetFileAttributesW(folder)) &&
           mark != INVALID_FILE_ATTRIBUTES &&
           (mark & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 && IsOurInstallation(dir);
}

bool IsForeignFolder(const wchar_t* dir)
{
    if (!PathExists(dir))
        return false;
    // A link or junction is never followed, even to an installation of ours.
    return !IsPlainFolder(GetFileAttributesW(dir)) || (!HoldsInstallation(dir) && HoldsAnything(dir));
}

bool IsRemovableInstallFolder(const wchar_t* path)
{
    // A folder of a Program Files folder (X:\ then plain names, the last
    // a Program Files name), the folder itself a plain name.
    const wchar_t* name = wcsrchr(path, L'\\');
    if (name == nullptr || name - path >= MAX_PATH)
        return false;
    wchar_t parent[MAX_PATH];
    wmemcpy(parent, path, static_cast<size_t>(name - path));
    parent[name - path] = L'\0';
    return IsProgramFilesFolder(parent) && IsPlainName(name + 1);
}

#include "engine/filesystem/files.h"

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"
#include "config/setup_config.h"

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

bool ParentOf(const wchar_t* path, wchar_t (&parent)[MAX_PATH])
{
    const wchar_t* name = wcsrchr(path, L'\\');
    if (name == nullptr || !Compose(parent, {path}))
    {
        parent[0] = L'\0';
        return false;
    }
    parent[name - path] = L'\0';
    return true;
}

bool IsRemovableInstallFolder(const wchar_t* path)
{
    // A folder of a Program Files folder (X:\ then plain names, the last
    // a Program Files name), the folder itself a plain name.
    wchar_t parent[MAX_PATH];
    return ParentOf(path, parent) && IsProgramFilesFolder(parent) && IsPlainName(wcsrchr(path, L'\\') + 1);
}

bool FreeNameBeside(const wchar_t* path, const wchar_t* why, wchar_t (&out)[MAX_PATH])
{
    if (Compose(out, {path}) && !PathExists(out))
        return true;
    for (wchar_t n = L'1'; n <= L'9'; ++n)
    {
        const wchar_t number[] = {L' ', n, L'\0'};
        if (Compose(out, {path, L" (", why, n == L'1' ? L"" : number, L")"}) && !PathExists(out))
            return true;
    }
    out[0] = L'\0';
    return false;
}

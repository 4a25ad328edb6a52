#include "engine/files.h"

#include <windows.h>
#include <wchar.h>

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

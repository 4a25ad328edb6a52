#include "engine/files.h"

#include <windows.h>

bool PathExists(const wchar_t* path)
{
    if (path[0] == L'\0')
        return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

bool FolderExists(const wchar_t* path)
{
    DWORD attributes = path[0] != L'\0' ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

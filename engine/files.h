// Small file-system helpers of the engine.
#pragma once

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"

// True when an entry of exactly this name exists: a file or a folder. A
// path with wildcards names no entry.
bool PathExists(const wchar_t* path);

// True when path names an existing folder.
bool FolderExists(const wchar_t* path);

// Lists folder's entries but "." and "..": visit(child, attributes) for
// each, in the file system's order, until visit returns false. child is
// null for an entry whose path does not fit. Returns the listing's error:
// ERROR_SUCCESS once listed, ERROR_FILE_NOT_FOUND for a folder with no
// entry at all, or why the folder cannot be read.
template <typename Visit>
DWORD ForEachEntry(const wchar_t* folder, Visit visit)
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

// True for a folder that is not a link: one whose entries are its own.
inline bool IsPlainFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// True when dir holds the setup copy that every installation of this
// product leaves (dir\Uninstall\setup.exe): the mark of our own folder. dir
// and its Uninstall folder must be plain folders and the mark a file, none of
// them a link or junction.
bool HoldsInstallation(const wchar_t* dir);

// True when dir exists and is not free for an install: a file of that name,
// a link or junction (whatever it names), or a folder that is not an
// installation of this product and holds a file
// somewhere below it (or anything that is not a plain folder, such as a
// link): something of other software, which setup must never adopt. An
// empty folder, or one holding only empty folders, is free to use.
bool IsForeignFolder(const wchar_t* dir);

// Names for what outlives a run (a folder moved aside, a file waiting for
// the restart) carry eight random hexadecimal digits, so that no later run
// meets a name an earlier one still has pending.
void RandomHexDigits(wchar_t (&digits)[9]);

// True for prefix, then count hexadecimal digits, then suffix, in any letter
// case (as the file system compares names).
bool IsTaggedName(const wchar_t* name, const wchar_t* prefix, size_t count, const wchar_t* suffix);

// Whether a path leads where it reads: no element of it a link, junction or
// mount point, and an opened handle at the file it names. A standard user
// can make a folder a junction to the Windows folder; a program running as
// an administrator that writes through it writes where that user chose.
#pragma once

#include <windows.h>

// The full path of path (relative to the current folder, if it is relative)
// in out: a drive path ("C:\...") or a share path ("\\server\share\...").
// False for anything else (device and "\\?\" paths) or a path that does
// not fit.
bool FullPathOf(const wchar_t* path, wchar_t (&out)[MAX_PATH]);

// True when fullPath (as FullPathOf gives it) lies on another computer: a
// share path, or a drive the platform maps to a share. Whatever touches such
// a path, even to read its attributes, signs in there with this process's
// account. Reads only the path's text and its drive's type.
bool LiesOnAnotherHost(const wchar_t* fullPath);

// True when an existing element of fullPath below its root is a reparse
// point (a link, junction or mount point), the last element included. The
// check stops at the first element that does not exist.
bool PathHasLink(const wchar_t* fullPath);

// True when file, opened from fullPath, is the file fullPath names through
// no link: no element is a reparse point and, where the platform can tell
// (NT 6 and later), the handle's own path on its volume is fullPath's, in
// its long form. False when it cannot be told.
bool HandleIsAt(HANDLE file, const wchar_t* fullPath);

// True when a and b are the same path text in the letter case the file
// system ignores (the platform's upper case of each).
bool SamePathText(const wchar_t* a, const wchar_t* b);

// The rest of path below folder, from its backslash ("\Uninstall\setup.exe"
// of "C:\P\Q\Uninstall\setup.exe" below "C:\P\Q"), when path names an entry
// in folder or below it, in the letter case the file system ignores; null
// otherwise, and for an empty or null folder.
const wchar_t* PathBelow(const wchar_t* path, const wchar_t* folder);

// True when path names an entry in folder or below it (PathBelow).
inline bool LiesIn(const wchar_t* path, const wchar_t* folder)
{
    return PathBelow(path, folder) != nullptr;
}

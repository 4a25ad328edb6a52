// Small file-system helpers of the engine.
#pragma once

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/filesystem/tree.h"

// True when an entry of exactly this name exists: a file or a folder. A
// path with wildcards names no entry.
bool PathExists(const wchar_t* path);

// True when path names an existing folder.
bool FolderExists(const wchar_t* path);

// The folder that holds path: path up to its last backslash, without it.
// False, parent empty, when path has none.
bool ParentOf(const wchar_t* path, wchar_t (&parent)[MAX_PATH]);

// A name beside path that nothing has yet: path itself when free, else
// path + " (" + why + ")", then with " 2" to " 9" before the ")". False when
// none is free or fits.
bool FreeNameBeside(const wchar_t* path, const wchar_t* why, wchar_t (&out)[MAX_PATH]);

// True for an install folder that removal may name: an absolute path on a
// drive, whose last element is a plain name and whose parent is a Program
// Files folder of the install folder rule.
bool IsRemovableInstallFolder(const wchar_t* installPath);

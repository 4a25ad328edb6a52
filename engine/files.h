// Small file-system helpers of the engine.
#pragma once

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/tree.h"

// True when an entry of exactly this name exists: a file or a folder. A
// path with wildcards names no entry.
bool PathExists(const wchar_t* path);

// True when path names an existing folder.
bool FolderExists(const wchar_t* path);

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

// True for an install folder that removal may name: an absolute path on a
// drive, whose last element is a plain name and whose parent is a Program
// Files folder of the install folder rule.
bool IsRemovableInstallFolder(const wchar_t* installPath);

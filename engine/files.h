// Small file-system helpers of the engine.
#pragma once

// True when an entry of exactly this name exists: a file or a folder. A
// path with wildcards names no entry.
bool PathExists(const wchar_t* path);

// True when path names an existing folder.
bool FolderExists(const wchar_t* path);

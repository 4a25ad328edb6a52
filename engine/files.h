// Small file-system helpers of the engine.
#pragma once

// True when a directory search for exactly path (no wildcards) finds an
// entry: a file or a folder of that name.
bool PathExists(const wchar_t* path);

// True when path names an existing folder.
bool FolderExists(const wchar_t* path);

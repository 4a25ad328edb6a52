// The language resource library: the wizard's texts in the user's language,
// from a resource-only file beside the program named after it, for example
// setupDEU.dll beside setup.exe, with setupENU.dll as the fallback.
#pragma once

#include <windows.h>

// path: the full path of the running program, lower-cased (ASCII letters).
// Tries the language of four sources in turn (user UI language, system UI
// language, user language, system language) and returns the first library
// loaded, or null when every source failed. The caller frees the handle.
HINSTANCE LoadLanguageLibrary(const wchar_t* path);

// Loads the library of one language: the stem of path (path without the
// ".exe" it ends with) plus the language's three-letter abbreviation plus
// ".DLL" when that file exists, the stem plus "ENU.DLL" otherwise. Null when
// the language has no abbreviation, path does not end with ".exe", the name
// does not fit or the load fails.
HINSTANCE TryLanguageLibrary(const wchar_t* path, LANGID langId);

// The loader that LoadLibraryAsData calls; tests pass their own.
using LoadLibraryExFn = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);

// Maps a library as data: its resources can be read, none of its code runs
// (no entry point, no imports resolved), so a DLL planted beside a
// downloaded setup.exe cannot act. Platforms that refuse the image-resource
// flag (NT 5.x) get the plain data-file load.
HINSTANCE LoadLibraryAsData(const wchar_t* name, LoadLibraryExFn load = LoadLibraryExW);

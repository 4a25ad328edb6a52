// Where setup looks for libraries. It is started from a download folder,
// often with administrator rights: whoever can drop a file there must not get
// code into setup. Only kernel32, ntdll (loaded in every process before its
// first instruction) and the C runtime are bound at load time;
// every other system library is bound on first use (the program's link
// delay-loads them), after the entry point has restricted the search, and is
// then loaded by its full path in the system folder.
#pragma once

#include <windows.h>

// The first thing the process does, before anything loads a library by
// name. Where kernel32 has SetDefaultDllDirectories (NT 6.x with the update
// that brought it, and later), every later search looks in the system folder
// only; elsewhere the current folder leaves the search (SetDllDirectoryW with
// an empty string). Then the libraries that system libraries load by bare
// name are loaded by their full system path, so that those loads find them
// already in the process. Returns true when SetDefaultDllDirectories took.
bool RestrictLibrarySearch();

// True when a file that the platform's loader reads for this program lies
// beside it: "<program>.manifest" (an external manifest, which Windows
// applies to a program without one of its own, redirecting the libraries
// it names to the program's folder) or "<program>.local" (a file or folder:
// DLL redirection, which serves libraries from the program's folder first,
// full paths included, where the platform enables it). Such a program is
// not the program that was built: start-up ends at once, before any library
// is loaded after the two bound at load time. Reads the file system only.
bool LoaderFilesBeside();

// Loads a library from the system folder by its full path, never by search:
// name is a plain file name ("comctl32.dll"). Its own imports are searched
// in the system folder too. Null when the name is not a plain name, the path
// does not fit, or the library does not load.
HMODULE LoadSystemLibrary(const wchar_t* name);

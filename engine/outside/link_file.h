// The one call that writes a shell link's file. It lives in an object file
// of its own so that the linker sees it: the save itself is a COM method,
// which no import table shows, and the test variant of setup.exe wraps this
// function as it wraps the platform's calls that change the disk
// (tests/support/platform_calls.txt).
#pragma once

#include <windows.h>
#include <objidl.h>

extern "C" HRESULT SaveLinkFile(IPersistFile* file, const wchar_t* path);

// The service setup tool Zerbex.exe, run from the install folder on NT 6.x.
#pragma once

// Runs the tool with -k, then -u, pausing a second after each. With the
// presence test nothing runs unless the tool is already in installDir.
void StopAndRemoveService(const wchar_t* installDir, bool presenceTest);

// The uninstall's stop and removal: runs the tool with -k, then -u, each
// time waiting for it to end (at most two minutes). True when both ran,
// ended and answered 0; a tool that is missing, fails or hangs is a failure.
bool StopAndRemoveServiceAndWait(const wchar_t* installDir);

// Runs the tool with -i. When its process cannot be created, shows "Fail to
// install the service!" and returns false.
bool InstallService(const wchar_t* installDir);

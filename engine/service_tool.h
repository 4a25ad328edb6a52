// The service setup tool Zerbex.exe, run from the install folder on NT 6.x.
#pragma once

// Runs the tool with -k, then -u, pausing a second after each. With the
// presence test nothing runs unless the tool is already in installDir.
void StopAndRemoveService(const wchar_t* installDir, bool presenceTest);

// Runs the tool with -i. When its process cannot be created, shows "Fail to
// install the service!" and returns false.
bool InstallService(const wchar_t* installDir);

// What the platform is: WOW64, the NT version it reports to this program,
// and whether a person can see its windows.
#pragma once

#include <windows.h>

// 1 when the 32-bit program runs under WOW64 on 64-bit Windows.
int IsRunningUnderWow64();

// 1 when the platform is NT with major version exactly 6 (as reported to a
// program without a manifest).
int IsWindowsNT6();

// Whether a person can see this process's windows: its window station is
// the interactive one (WSF_VISIBLE), and on NT 6.x the process does not run
// in session 0, where services run and no user's desktop is shown. A
// service's wizard would wait for an answer that never comes. Flags that
// cannot be read count as visible: the window's creation is then the test.
bool HasUserDesktop(HWINSTA station, DWORD sessionId, bool nt6);
// The same for the running process.
bool HasUserDesktop();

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

// Whether token (null: this process's own) may change the machine: the
// Administrators group is in it and enabled, as for an elevated
// administrator or SYSTEM. A standard user's token, or an administrator's
// that the platform filtered (the group there for deny only), may not: its
// writes to the system's folders and HKLM would fail half-way, or land in
// that user's VirtualStore.
bool MayChangeMachine(HANDLE token = nullptr);

// Turns off the file and registry virtualization of this process where the
// platform has it (NT 6.x), so that no write of a run without the rights
// lands in a user's VirtualStore. Nothing to do elsewhere; a refusal changes
// nothing.
void TurnOffVirtualization();

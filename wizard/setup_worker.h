// The worker thread of the wizard and the notices it posts to the dialog.
#pragma once

#include <windows.h>

#include "engine/run/package_check.h"

// Posted by the worker to the dialog: wParam's low byte is the code, lParam
// the result of the work for the end notices (1 = completed).
constexpr UINT WM_SETUP_PROGRESS = WM_USER + 100;

enum SetupProgressCode
{
    kInstallStarted = 1,
    kInstallEnded = 2,
    kUninstallStarted = 4,
    kUninstallEnded = 5,
};

// What the worker is given: a copy is taken at its start.
struct SetupThreadParams
{
    wchar_t moduleDir[MAX_PATH];   // the folder of setup.exe, with its final backslash
    HWND dialog;                   // receives the notices
    int mode;                      // 0 install, otherwise uninstall
};

extern SetupThreadParams g_setupThreadParams;

// Why the last install failed. Written by the worker before it posts its end
// notice and read by the dialog only after that notice, so the two never
// touch it at the same time.
extern PackageCheck g_installOutcome;
// Why the worker's uninstall was not done (RunUninstall's outcome).
extern PackageCheck g_uninstallOutcome;

// The folder the uninstall moved aside, for the exit step to hand over;
// empty when nothing was moved. Written by the worker before its end notice.
extern wchar_t g_uninstallAside[MAX_PATH];
// True when the rest of that folder waits for the next restart: something
// another program holds is left in it. Written by the worker before its end
// notice, so the finished screen can say it before the exit step hands the
// folder over.
extern bool g_uninstallRestart;

// Reads its own configuration, posts the start notice, runs the install or
// uninstall sequence and posts the end notice with the sequence's status.
DWORD WINAPI SetupThreadProc(LPVOID parameter);

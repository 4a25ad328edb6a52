// The worker thread of the wizard and the notices it posts to the dialog.
#pragma once

#include <windows.h>

#include "config/setup_config.h"
#include "engine/report/outcome.h"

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

// One run of the worker: what it is given, and what it found. The dialog
// owns it and fills the first part before the worker starts; the worker
// writes the second part before it posts its end notice and touches nothing
// after it, and the dialog reads it only after that notice, so the two
// never use it at the same time.
struct SetupWork
{
    SetupConfig config;            // the configuration start-up read
    wchar_t moduleDir[MAX_PATH];   // the folder of setup.exe, with its final backslash
    HWND dialog;                   // receives the notices
    bool uninstall;

    // Why the sequence was not done; for an uninstall, restartNeeded says
    // that the rest of the moved-aside folder waits for the next restart
    // (something another program holds is left in it).
    SetupOutcome outcome;
    // The folder the uninstall moved aside, for the exit step to hand over;
    // empty when nothing was moved.
    wchar_t aside[MAX_PATH];
};

// Posts the start notice, runs the install or uninstall sequence of the
// SetupWork it is given and posts the end notice with the sequence's status.
DWORD WINAPI SetupThreadProc(LPVOID work);

/*
 * Runs the install or uninstall sequence on the worker thread, between a start notice and an end
 * notice posted to the dialog. The outcome and the moved-aside folder are written before the end
 * notice, so the dialog reads them only once that notice arrives.
 */
#include "wizard/setup_worker.h"

#include "engine/run/install.h"
#include "engine/run/removal_outcome.h"
#include "engine/report/setup_log.h"
#include "engine/run/uninstall.h"

DWORD WINAPI SetupThreadProc(LPVOID parameter)
{
    SetupWork& work = *static_cast<SetupWork*>(parameter);
    const SetupConfig& config = work.config;
    // The end notice tells what happened: 1 only when the sequence completed.
    if (work.uninstall)
    {
        PostMessageW(work.dialog, WM_SETUP_PROGRESS, kUninstallStarted, 0);
        bool removed = RunUninstall(config, work.aside, work.outcome);
        LogLine({L"Uninstall: ", removed ? L"done" : L"not done"});
        // False unless the removal completed and a folder was moved aside, so a failed uninstall
        // never asks for a restart.
        work.outcome.restartNeeded =
            removed && work.aside[0] != L'\0' && RemovalWaitsForRestart(work.aside, config.InstallPath);
        PostMessageW(work.dialog, WM_SETUP_PROGRESS, kUninstallEnded, removed ? 1 : 0);
    }
    else
    {
        PostMessageW(work.dialog, WM_SETUP_PROGRESS, kInstallStarted, 0);
        bool installed = RunInstall(work.moduleDir, config, work.outcome);
        PostMessageW(work.dialog, WM_SETUP_PROGRESS, kInstallEnded, installed ? 1 : 0);
    }
    return 1;
}

#include "wizard/setup_worker.h"

#include "config/setup_config.h"
#include "engine/run/install.h"
#include "engine/run/removal_outcome.h"
#include "engine/run/setup_log.h"
#include "engine/run/uninstall.h"

SetupThreadParams g_setupThreadParams;
PackageCheck g_installOutcome;
PackageCheck g_uninstallOutcome;
wchar_t g_uninstallAside[MAX_PATH] = L"";
bool g_uninstallRestart = false;

DWORD WINAPI SetupThreadProc(LPVOID parameter)
{
    // Everything the worker needs is copied before it does anything else.
    const SetupThreadParams params = *static_cast<const SetupThreadParams*>(parameter);
    SetupConfig config;
    ReadSetupConfig(params.moduleDir, config);

    // The end notice tells what happened: 1 only when the sequence completed.
    if (params.mode != 0)
    {
        PostMessageW(params.dialog, WM_SETUP_PROGRESS, kUninstallStarted, 0);
        bool removed = RunUninstall(config, g_uninstallAside, &g_uninstallOutcome);
        LogLine({L"Uninstall: ", removed ? L"done" : L"not done"});
        g_uninstallRestart = removed && g_uninstallAside[0] != L'\0' &&
                             RemovalWaitsForRestart(g_uninstallAside, config.InstallPath);
        PostMessageW(params.dialog, WM_SETUP_PROGRESS, kUninstallEnded, removed ? 1 : 0);
    }
    else
    {
        PostMessageW(params.dialog, WM_SETUP_PROGRESS, kInstallStarted, 0);
        PackageCheck outcome;
        bool installed = RunInstall(params.moduleDir, config, &outcome);
        g_installOutcome = outcome;
        PostMessageW(params.dialog, WM_SETUP_PROGRESS, kInstallEnded, installed ? 1 : 0);
    }
    return 1;
}

// Stands where the uninstall wizard will be: copied over the setup copy in
// an install folder's Uninstall folder and started from there, it runs the
// uninstall sequence and the exit step of the uninstall mode, with the same
// start-up probes and the setup.ini beside it. Exit code 0 when the
// sequence was done and its folder removed or handed over, or when nothing
// of the product was there to remove.
#include <windows.h>

#include "app/platform_probes.h"
#include "config/platform_flags.h"
#include "config/setup_config.h"
#include "engine/run/removal_script.h"
#include "engine/run/uninstall.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    g_bIsWow64 = IsRunningUnderWow64();
    g_bIsNT6 = IsWindowsNT6();
    wchar_t path[MAX_PATH];
    wchar_t folder[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    GetFolderOfPath(path, folder);
    SetupConfig config;
    ReadSetupConfig(folder, g_bIsWow64 != 0, config);
    wchar_t aside[MAX_PATH];
    SetupOutcome outcome;
    bool complete = RunUninstall(config, aside, outcome);
    // Nothing to remove is no failure: the wizard says so and ends as usual.
    if (!complete && outcome.reason == FailureReason::NothingInstalled)
        return 0;
    return FinishRemoval(config.InstallPath, aside, complete, outcome) ? 0 : 1;
}

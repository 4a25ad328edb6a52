#include "engine/outside/description.h"

#include "config/compose.h"
#include "config/install_folder.h"
#include "config/platform_flags.h"
#include "engine/filesystem/path_links.h"
#include "engine/outside/compatibility.h"
#include "engine/outside/registration.h"
#include "engine/outside/service_tool.h"
#include "engine/outside/shortcuts.h"
#include "engine/report/setup_log.h"

namespace {

// The shortcuts a release of that name made: on the desktop, and in its
// Start-menu group, whose uninstaller's shortcut goes last (the group is
// empty by then, and goes with it).
void RemoveShortcuts(const wchar_t* appName)
{
    DeleteDesktopShortcut(appName);
    DeleteProgramsShortcut(appName, appName, false);
    DeleteProgramsShortcut(appName, L"Uninstall", true);
}

}  // namespace

FailureReason DescribeRelease(const SetupConfig& config)
{
    const wchar_t* dir = config.InstallPath;
    FailureReason reason = FailureReason::None;
    // Each step logs what it made, or why it failed.
    if (!RegisterInstallation(config))
        reason = FailureReason::NotRegistered;
    // The service is part of the installation on NT 6.x.
    if (g_bIsNT6 && !InstallService(dir) && reason == FailureReason::None)
        reason = FailureReason::ServiceFailed;

    wchar_t appPath[MAX_PATH];
    wchar_t uninstaller[MAX_PATH];
    bool haveAppPath = config.APPFileName[0] != L'\0' && Compose(appPath, {dir, L"\\", config.APPFileName});
    if (haveAppPath)
    {
        CreateDesktopShortcut(appPath, config.AppName);
        CreateProgramsShortcut(config.AppName, appPath, config.AppName, nullptr);
    }
    if (Compose(uninstaller, {dir, L"\\", kLayoutMark}))
        CreateProgramsShortcut(config.AppName, uninstaller, L"Uninstall", L"delpkg");
    if (g_bIsNT6 && haveAppPath)
        WriteCompatibilityMarker(appPath);
    // On the disk before the run reports: a power cut after the exit code
    // must not take the entry back to an earlier release.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RegFlushKey(HKEY_CURRENT_USER);
    return reason;
}

void RemoveOutsideEntries(const SetupConfig& config)
{
    // The Programs-list entry goes last: a run ended half-way leaves it, and
    // the next uninstall, which it names, finishes the rest.
    RemoveShortcuts(config.AppName);
    RemoveRunValue(config);
    UnregisterInstallation(config);
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

void RemoveEntriesNoLongerNamed(const SetupConfig& earlier, const SetupConfig& now)
{
    if (earlier.AppName[0] == L'\0' || SamePathText(earlier.AppName, now.AppName))
        return;
    LogLine({L"The earlier release's shortcuts and entries under the name ", earlier.AppName, L" go."});
    RemoveRunValue(earlier);
    RemoveShortcuts(earlier.AppName);
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

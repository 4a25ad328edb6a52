#include "app/silent_uninstall.h"

#include "app/setup_app.h"
#include "engine/files.h"
#include "engine/notices.h"
#include "engine/registration.h"
#include "engine/release_folder.h"
#include "engine/removal_script.h"
#include "engine/setup_log.h"
#include "engine/uninstall.h"

namespace {

void LogHandOver(RemovalHandOver handOver)
{
    switch (handOver)
    {
    case RemovalHandOver::Removed: LogLine({L"The install folder is removed."}); break;
    case RemovalHandOver::Script: LogLine({L"The rest of the install folder goes once setup has ended."}); break;
    case RemovalHandOver::Restart: LogLine({L"The rest of the install folder is deleted at the next restart."}); break;
    case RemovalHandOver::Failed: LogLine({L"Part of the install folder could not be removed."}); break;
    }
}

}  // namespace

int RunSilentUninstall(const SetupConfig& config)
{
    SetFailureMessagesShown(false);   // no window at all; the exit code tells
    // An unsafe configuration leaves InstallPath empty: nothing may be asked
    // of the file system about it, not even whether it exists.
    if (config.InstallPath[0] == L'\0')
        return kExitInstallFailure;
    // No folder, or a folder of that name that is no whole release of ours:
    // this product is not installed there. A setup file that another
    // program holds open tells nothing: that is no "not installed".
    const ReleaseState installed = ExamineInstallFolder(config.InstallPath);
    if (installed == ReleaseState::CannotTell)
    {
        LogLine({L"The setup files in ", config.InstallPath, L" cannot be read now (another program holds them): "
                 L"nothing was changed."});
        return kExitInstallFailure;
    }
    if (installed != ReleaseState::Whole)
    {
        // The folder is gone (an uninstall ended after moving it, a folder
        // deleted by hand) but its entry is not: the entry, the Run value and
        // the shortcuts go, so that nothing names a program that is not there.
        if (PathExists(config.InstallPath) || !IsRegistered(config))
            return kExitNothingInstalled;
        LogLine({L"No install folder, but its Programs-list entry: removing the entry and the shortcuts."});
        RemoveOutsideEntries(config);
        return kExitComplete;
    }
    // Nothing is hidden: 0 only when every step was done and the folder is
    // gone or left to the script that waits for this program's end.
    wchar_t aside[MAX_PATH];
    bool complete = RunUninstall(config, aside);
    LogLine({L"Uninstall steps: ", complete ? L"all done" : L"not all done"});
    wchar_t own[MAX_PATH];
    OwnProgramIn(config.InstallPath, aside, own);
    RemovalHandOver handOver = aside[0] != L'\0' ? HandOverRemoval(aside, own) : RemovalHandOver::Removed;
    LogHandOver(handOver);
    return ExitCodeOfRemoval(complete, handOver);
}

int ExitCodeOfRemoval(bool complete, RemovalHandOver handOver)
{
    if (!complete || handOver == RemovalHandOver::Failed)
        return kExitInstallFailure;
    return handOver == RemovalHandOver::Restart ? kExitRestartRequired : kExitComplete;
}

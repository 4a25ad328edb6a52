#include "app/silent_uninstall.h"

#include "app/setup_app.h"
#include "engine/filesystem/files.h"
#include "engine/run/notices.h"
#include "engine/run/removal_script.h"
#include "engine/run/setup_log.h"
#include "engine/run/uninstall.h"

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
    // Nothing is hidden: 0 only when every step was done and the folder is
    // gone or left to the script that waits for this program's end; 1605
    // only when nothing of the product is there; 1603 when something of it
    // is still there.
    wchar_t aside[MAX_PATH];
    PackageCheck outcome = {};
    bool complete = RunUninstall(config, aside, &outcome);
    if (!complete && outcome.problem == PackageProblem::NothingInstalled)
        return kExitNothingInstalled;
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

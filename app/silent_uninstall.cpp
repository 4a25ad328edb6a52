#include "app/silent_uninstall.h"

#include "config/setup_ini_keys.h"
#include "engine/run/removal_script.h"
#include "engine/report/setup_log.h"
#include "engine/run/uninstall.h"

bool RunSilentUninstall(const SetupConfig& config, SetupOutcome& outcome)
{
    // An unsafe configuration leaves InstallPath empty: nothing may be asked
    // of the file system about it, not even whether it exists.
    if (config.InstallPath[0] == L'\0')
        return Fail(outcome, FailureReason::UnsafeSetting, KeyOf(IniKey::APPFolderName).name);
    // Nothing is hidden: done only when every step was done and the folder
    // is gone or left to the script that waits for this program's end.
    wchar_t aside[MAX_PATH];
    bool complete = RunUninstall(config, aside, outcome);
    if (!complete && outcome.reason == FailureReason::NothingInstalled)
        return false;
    LogLine({L"Uninstall steps: ", complete ? L"all done" : L"not all done"});
    return FinishRemoval(config.InstallPath, aside, complete, outcome);
}

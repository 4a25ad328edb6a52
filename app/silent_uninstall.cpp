#include "app/silent_uninstall.h"

#include "app/setup_app.h"
#include "engine/files.h"
#include "engine/notices.h"
#include "engine/uninstall.h"

int RunSilentUninstall(const SetupConfig& config)
{
    SetFailureMessagesShown(false);   // no window at all; the exit code tells
    // An unsafe configuration leaves InstallPath empty: nothing may be asked
    // of the file system about it, not even whether it exists.
    if (config.InstallPath[0] == L'\0')
        return kExitInstallFailure;
    // No folder, or a folder of that name without the setup copy that every
    // installation leaves: this product is not installed there.
    if (!HoldsInstallation(config.InstallPath))
        return kExitNothingInstalled;
    return RunUninstall(config) ? kExitComplete : kExitInstallFailure;
}

#include "app/exit_codes.h"

int ExitCodeOf(bool complete, const SetupOutcome& outcome)
{
    if (!complete)
        return outcome.reason == FailureReason::NothingInstalled ? kExitNothingInstalled : kExitInstallFailure;
    return outcome.restartNeeded ? kExitRestartRequired : kExitComplete;
}

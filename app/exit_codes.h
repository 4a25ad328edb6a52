// The exit codes that deployment tools know, and the one place where the
// outcome of a run's sequence becomes one.
#pragma once

#include "engine/report/outcome.h"

constexpr int kExitComplete = 0;
constexpr int kExitInstallFailure = 1603;    // ERROR_INSTALL_FAILURE
constexpr int kExitNothingInstalled = 1605;  // ERROR_UNKNOWN_PRODUCT
constexpr int kExitAlreadyRunning = 1618;    // ERROR_INSTALL_ALREADY_RUNNING
constexpr int kExitLogNotOpened = 1622;      // ERROR_INSTALL_LOG_FAILURE
constexpr int kExitInvalidSwitch = 1639;     // ERROR_INVALID_COMMAND_LINE
constexpr int kExitRestartRequired = 3010;   // ERROR_SUCCESS_REBOOT_REQUIRED

// The exit code of an install or uninstall sequence: complete says whether
// it did all it was asked; outcome why not (1605 when nothing of the product
// was there to remove, otherwise 1603), and whether the next restart
// completes it (3010).
int ExitCodeOf(bool complete, const SetupOutcome& outcome);

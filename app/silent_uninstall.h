// The silent uninstall: the uninstall sequence with no window and no message
// box, its outcome told by the exit code that deployment tools read.
#pragma once

#include "config/setup_config.h"
#include "engine/run/removal_script.h"

// Runs the uninstall sequence for config, hands the moved-aside folder over
// and returns the exit code:
//   kExitComplete          the installation was removed; a script removes
//                          what this program holds of it once it has ended
//   kExitRestartRequired   removed, but part of the moved-aside folder is
//                          deleted at the next restart
//   kExitNothingInstalled  the install folder does not exist, or holds no
//                          installation of this product
//   kExitInstallFailure    the configuration names no safe install folder,
//                          or a step was not done (the service tool failed,
//                          the application did not end, something could
//                          not be moved out of the install folder or removed)
int RunSilentUninstall(const SetupConfig& config);

// The exit code of a removal from the sequence's status and the hand-over.
int ExitCodeOfRemoval(bool complete, RemovalHandOver handOver);

// The silent uninstall: the uninstall sequence with no window and no message
// box, its outcome told by the exit code that deployment tools read.
#pragma once

#include "config/setup_config.h"

// Runs the uninstall sequence for config and returns the exit code:
//   kExitComplete          the installation was removed; the exit step's
//                          script removes the install folder afterwards
//   kExitNothingInstalled  the install folder does not exist, or holds no
//                          installation of this product
//   kExitInstallFailure    the configuration names no safe install folder, or
//                          the sequence could not act on it
int RunSilentUninstall(const SetupConfig& config);

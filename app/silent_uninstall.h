// The silent uninstall: the uninstall sequence with no window and no message
// box, its outcome told by the exit code that deployment tools read
// (ExitCodeOf).
#pragma once

#include "config/setup_config.h"
#include "engine/report/outcome.h"

// Runs the uninstall sequence for config (start-up has turned the failure
// messages off) and hands the moved-aside folder
// over. True when the installation was removed (outcome's restartNeeded:
// part of the moved-aside folder is deleted at the next restart); false with
// outcome's reason when nothing of the product was there (NothingInstalled),
// the configuration names no safe install folder, or a step was not done
// (the service tool failed, the application did not end, something could
// not be moved out of the install folder or removed).
bool RunSilentUninstall(const SetupConfig& config, SetupOutcome& outcome);

// The uninstall sequence: everything the install made that can go while the
// setup copy still runs. The install folder moves aside; what the running
// setup copy holds of it goes with HandOverRemoval (engine/run/removal_script.h).
#pragma once

#include <windows.h>

#include "config/setup_config.h"
#include "engine/report/outcome.h"

// Asks every program running from the install folder to close, stops and
// removes the service (NT 6.x), moves the install folder aside (only a
// folder that holds a whole release of ours, never a link), and deletes the
// registry entries and the shortcuts. The entries and shortcuts of the
// name go even without an install folder. When a program does not close,
// the folder cannot move aside whole, or a setup file cannot be read,
// nothing is removed: the folder, its service, its entry and its shortcuts
// stay for a later uninstall. A service tool that fails leaves the service
// (the rest goes). aside gets the moved-aside folder for HandOverRemoval,
// or stays empty. Returns true when all of it was done; outcome says why
// not: NothingInstalled (nothing of the product is
// there: no whole release of ours and no entry), AppStillRunning (the
// program), FolderInUse (the folder, which could not be read or moved),
// ServiceFailed (the rest went).
bool RunUninstall(const SetupConfig& config, wchar_t (&aside)[MAX_PATH], SetupOutcome& outcome);

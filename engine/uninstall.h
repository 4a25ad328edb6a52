// The uninstall sequence: everything the install made that can go while the
// setup copy still runs. The install folder moves aside; what the running
// setup copy holds of it goes with HandOverRemoval (engine/removal_script.h).
#pragma once

#include <windows.h>

#include "config/setup_config.h"

// Stops and removes the service (NT 6.x), closes the application, moves the
// install folder aside (only a folder that holds an installation of ours,
// never a link), and deletes the registry entries and the shortcuts. Every
// step is tried, but when the folder cannot move aside whole it stays as it
// was, its service is installed again, and the entries and shortcuts stay.
// aside gets the moved-aside folder for HandOverRemoval, or stays empty.
// Returns true only when all of it was done: the configuration names an
// install folder, the service tool's two runs answered 0, the application
// has ended (or was not running), and nothing of the installation is left in
// the install folder.
bool RunUninstall(const SetupConfig& config, wchar_t (&aside)[MAX_PATH]);

// Removes what an installation made outside its folder: the Programs-list
// entry, the Run value (not on NT 6.x) and the shortcuts; the removal is
// flushed to the disk.
void RemoveOutsideEntries(const SetupConfig& config);

// After an upgrade: what the earlier release made outside its folder under
// names the new release no longer uses (a product renamed: its shortcuts,
// its Start-menu group, its Run value) goes, by the earlier release's own
// names. The Programs-list entry is the install folder's and stays.
void RemoveEntriesNoLongerNamed(const SetupConfig& earlier, const SetupConfig& now);

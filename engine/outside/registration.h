// The entry in the Windows list of installed programs and, outside NT 6.x,
// the Run value that starts the application at logon.
#pragma once

#include "config/setup_config.h"

// Writes the Run value (not on NT 6.x) and the uninstall key with its values:
// the five of the Programs list, then QuietUninstallString, InstallLocation,
// InstallDate, EstimatedSize (the install folder's files in KB, counted
// here), NoModify and NoRepair. A failed write of one of the first five shows
// its message (none for "Publisher") and ends the uninstall key's writes.
// The key is flushed. Returns true when every entry was written.
bool RegisterInstallation(const SetupConfig& config);

// Deletes the uninstall key and, outside NT 6.x, the Run value. Silent.
void UnregisterInstallation(const SetupConfig& config);

// True when the Programs-list entry of config's APPFolderName exists.
bool IsRegistered(const SetupConfig& config);

// Removes the Run value named after config's AppName (not on NT 6.x, which
// has none).
void RemoveRunValue(const SetupConfig& config);

// The deferred self-removal script: after the uninstaller has ended, a
// hidden batch script removes the install folder, the setup copy included.
#pragma once

#include <windows.h>

#include "config/setup_config.h"

constexpr size_t kScriptChars = 4096;   // the whole script text

// The script's fixed place.
extern const wchar_t kRemovalScriptPath[];

// True for an install folder the script may name: an absolute path on a
// drive, whose last element is a plain name and whose parent is a Program
// Files folder of the install folder rule.
bool IsRemovableInstallFolder(const wchar_t* installPath);

// Composes the script for installPath, encoded in codePage (the command
// interpreter reads batch files in the OEM code page), into bytes. Every line
// names exactly installPath, whatever its name holds (% is doubled). Refuses
// (false, size 0) an install folder that is not removable, a character with
// no exact form in codePage, or a script that does not fit.
bool ComposeRemovalScript(const wchar_t* installPath, UINT codePage, char (&bytes)[2 * kScriptChars],
                          size_t& size);

// The install folder named by its own short (8.3) name under its long
// parent; false when it has none that fits.
bool ShortInstallFolder(const wchar_t* installPath, wchar_t (&out)[MAX_PATH]);

// Deletes what it can of folder and everything below it now, and schedules
// the rest (files before their folders) for deletion at the next restart.
// False when something could be neither deleted nor scheduled.
bool RemoveAtRestart(const wchar_t* folder);

// After a removal: writes the script anew at kRemovalScriptPath with a
// protected security descriptor and starts it hidden from the root of the
// install folder's drive, without waiting; for a folder name the OEM code
// page cannot carry it names the folder by its short name, and without one
// (or without a script) it removes the folder at the next restart. Does
// nothing for a folder it may not name or that is not an installation.
void RunSelfRemovalScript(const SetupConfig& config);

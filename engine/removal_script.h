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
// interpreter reads batch files in the OEM code page), into bytes. Refuses
// (false, size 0) an install folder that is not removable, a character with
// no exact form in codePage, or a script that does not fit.
bool ComposeRemovalScript(const wchar_t* installPath, UINT codePage, char (&bytes)[2 * kScriptChars],
                          size_t& size);

// Writes the script anew at kRemovalScriptPath with a protected security
// descriptor and starts it hidden from the root of the install folder's
// drive, without waiting. Does nothing for a folder it may not name.
void RunSelfRemovalScript(const SetupConfig& config);

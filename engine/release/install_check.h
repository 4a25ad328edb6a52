// What an install can know before it changes anything: whether the package
// is complete, its configuration usable and its install folder free.
#pragma once

#include <windows.h>

#include "config/setup_config.h"
#include "engine/report/outcome.h"

// Every required source file of the layout (the NT 6.x layout adds the
// service tool) present below sourceDir (ending with a backslash), and a
// configuration that names a safe install folder and program file. Fills
// result with the first problem found; true when there is none.
bool CheckPackage(const wchar_t* sourceDir, const SetupConfig& config, bool nt6Layout, SetupOutcome& result);

// CheckPackage for this platform's layout, then the install folder: every
// path the install makes in it must fit, its Program Files folder must be
// the system's, and one that other software already uses is never adopted.
bool CheckInstall(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& result);

// True when every folder the install makes in installPath (the install
// folder itself, Uninstall, Translations, Images) is shorter than 248
// characters, the most a folder's path may have, and every file it copies
// there (appFileName too, unless empty) shorter than MAX_PATH. Otherwise the
// copy would stop half-way.
bool InstalledPathsFit(const wchar_t* installPath, const wchar_t* appFileName);

// InstalledPathsFit for folderName in each Program Files folder setup
// installs into on a Windows on drive C: ("Program Files", "Program Files
// (x86)", "Programme"). The release check and the install use the same
// rule, so a package that installs on one Windows installs on every one.
bool FitsEveryProgramFiles(const wchar_t* folderName, const wchar_t* appFileName);

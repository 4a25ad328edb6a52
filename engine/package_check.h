// What an install can know before it changes anything: whether the package
// is complete, its configuration usable and its install folder free.
#pragma once

#include <windows.h>

#include "config/setup_config.h"

enum class PackageProblem
{
    None,
    UnsafeSetting,   // detail: the key of setup.ini
    MissingFile,     // detail: the file's path in the package
    ForeignFolder,   // detail: the install folder
    CopyFailed,      // no detail: the copy itself failed
};

struct PackageCheck
{
    PackageProblem problem;
    wchar_t detail[MAX_PATH];
    // Set by the install: files held by other programs wait for the next
    // restart to be replaced (the install is complete only after it).
    bool restartNeeded;
};

// Every required source file of the layout (the NT 6.x layout adds the
// service tool) present below sourceDir (ending with a backslash), and a
// configuration that names a safe install folder and program file. Fills
// result with the first problem found; true when there is none.
bool CheckPackage(const wchar_t* sourceDir, const SetupConfig& config, bool nt6Layout, PackageCheck& result);

// CheckPackage for this platform's layout, then the install folder: one
// that other software already uses is never adopted.
bool CheckInstall(const wchar_t* sourceDir, const SetupConfig& config, PackageCheck& result);

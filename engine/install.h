// The install sequence, the payload copy, the silent install and the launch
// of the installed application.
#pragma once

#include "config/setup_config.h"
#include "engine/package_check.h"

// The install sequence. sourceDir is the folder of the running setup.exe with
// its final backslash. Returns true only when the install folder exists,
// every required file of the source layout was copied into it, and the
// registration and the service install succeeded. A package that fails its
// check (an unsafe configuration, a missing required file, a folder of other
// software) changes nothing and returns false. outcome, when given, tells
// why an install failed (the check's problem, or a failed copy) and whether
// a complete install waits for a restart to replace files in use. Each step
// and its outcome go to the setup log.
bool RunInstall(const wchar_t* sourceDir, const SetupConfig& config, PackageCheck* outcome = nullptr);

// Creates the target folders and copies every file of the payload. Returns
// true when every required file was copied (the images are optional). A
// file that another program holds open is copied beside its target and
// replaces it at the next restart; restartNeeded, when given, tells whether
// any did.
bool CopyPayload(const wchar_t* sourceDir, const SetupConfig& config, bool* restartNeeded = nullptr);

// The silent install: reads sourceDir's setup.ini, runs the sequence and
// starts the application when the configuration asks for it (not while files
// wait for a restart). Returns the status of the sequence; outcome, when
// given, is RunInstall's.
bool RunSilentInstall(const wchar_t* sourceDir, PackageCheck* outcome = nullptr);

// Starts the installed application, reading sourceDir's setup.ini when no
// record is given. Returns whether its process was created.
bool LaunchInstalledApp(const wchar_t* sourceDir, const SetupConfig* config);

// The install sequence, the silent install and the launch of the installed
// application.
//
// An install never changes the release in the install folder piece by
// piece. The new release is built whole beside it (engine/release/staged_release.h);
// then the earlier release moves aside to a "~ol..." folder and the new one
// takes its place by two renames; then the Programs-list entry, the Run value
// or the service, and the shortcuts are made to describe it; only then is
// the earlier release removed. A failure after the swap puts the earlier
// release back. At every instant the install folder holds one whole release,
// and the next run finishes or undoes what an ended run left
// (engine/run/recovery.h).
#pragma once

#include <windows.h>

#include "config/setup_config.h"
#include "engine/release/install_check.h"

// The install sequence. sourceDir is the folder of the running setup.exe with
// its final backslash. Returns true only when the install folder holds the
// whole release of the package, and the registration, the service install
// and the shortcuts succeeded. On false the install folder holds what it held
// before (the earlier release, or nothing). outcome tells why an install
// failed, and whether what is left of the earlier release waits for a
// restart to be removed. Each step and its outcome go to the setup log.
bool RunInstall(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& outcome);

// Puts the whole release in staging into config's install folder: stops the
// earlier release's service and application, writes the mark from sourceDir
// (when given; a release found whole by the recovery has it), swaps the
// folders, carries the application's data over, describes the release
// outside the folder, and removes the earlier one. A failure puts the
// earlier release back, with the application's data, and removes staging.
// Returns the install's status as RunInstall does.
bool PutReleaseInPlace(const wchar_t* staging, const wchar_t* sourceDir, const SetupConfig& config,
                       SetupOutcome& outcome);

// The steps after the swap: the application's data moves from earlier (the
// "~ol..." folder; earlierConfig is its release's, empty for the stand-in of
// "no release") into the new release in config's install folder, the release
// is described, what only the earlier release's names made outside goes, and
// earlier is removed (formerFolder and movedAt as DiscardReleaseFolder takes
// them; outcome's restartNeeded is set when something waits for the
// restart). False, with earlier kept and outcome's reason set, when the data
// could not all move or the description failed.
bool FinishReleaseInPlace(const wchar_t* earlier, const SetupConfig& earlierConfig, const SetupConfig& config,
                          SetupOutcome& outcome, const wchar_t* formerFolder = nullptr, FILETIME movedAt = FILETIME());


// The silent install (start-up has turned the failure messages off: the
// exit code tells): runs the sequence for config (sourceDir's setup.ini as
// start-up read it) and starts the application when the configuration asks
// for it. Returns the status of the sequence; outcome is RunInstall's.
bool RunSilentInstall(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& outcome);

// Starts the installed application of config (the configuration the run
// installed, read at its start) as the signed-in user, never with setup's
// own token (LaunchAsSignedInUser). Returns whether its process was
// created.
bool LaunchInstalledApp(const SetupConfig& config);

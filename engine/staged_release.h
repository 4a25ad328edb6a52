// A release is built beside the install folder before it replaces anything:
// in a new "~up..." folder on the same volume, every file flushed to the
// disk, the mark (Uninstall\setup.exe) written last. A folder that holds the
// mark therefore holds the whole release; one without it is a cut build that
// the next run removes. Only a whole release is renamed into the install
// folder's place (engine/install.h).
#pragma once

#include <windows.h>

#include "config/setup_config.h"
#include "engine/package_check.h"

// Whether the install folder's volume holds the new release (and the user's
// files carried into it) beside what is there now. Fills result
// (NotEnoughSpace, with the Program Files folder) when it does not.
bool EnoughSpaceForRelease(const wchar_t* sourceDir, const SetupConfig& config, PackageCheck& result);

// Copies every file of the package's layout (the images it has) into a new
// staging folder beside the install folder, all but the mark. staging gets
// the folder. On failure nothing is left, staging is empty and result says
// why (CopyFailed).
bool StageRelease(const wchar_t* sourceDir, const SetupConfig& config, wchar_t (&staging)[MAX_PATH],
                  PackageCheck& result);

// Completes a staged release: carries into it the files the application made
// in the install folder (anything that is not a file of the layout), then
// writes the mark from sourceDir. Run once the application has ended, so
// that its files are final. False when any of it failed.
bool CompleteStagedRelease(const wchar_t* staging, const wchar_t* sourceDir, const SetupConfig& config);

// True when folder holds the mark: a whole release.
bool IsWholeRelease(const wchar_t* folder);

// True when folder (a plain folder, not a link) is a release, whole or not,
// for installPath: its setup.ini names that install folder. config, when
// given, gets that setup.ini's record.
bool IsReleaseFor(const wchar_t* folder, const wchar_t* installPath, SetupConfig* config = nullptr);

// Removes a release folder this run no longer needs: renamed to a fresh
// "~rm..." name first, so that a run ended half-way leaves only a removal
// behind, then removed as RemoveReleaseFolder does, a program of it that was
// just stopped given five seconds to end. Programs still running from it
// after that are ended (formerFolder and movedAt: where it lay until this
// run moved it, see EndProgramsRunningFrom); what is still held goes at the
// next restart (restartNeeded is then set). Logged. False when something
// could be neither removed nor scheduled.
bool DiscardReleaseFolder(const wchar_t* folder, bool& restartNeeded, const wchar_t* formerFolder = nullptr,
                          FILETIME movedAt = FILETIME());

// Removes a release folder: its mark first, so that what is left of it never
// counts as whole; its setup.ini last, so that it still tells whose it is.
// With schedule, what cannot go now goes at the next restart (scheduled
// says whether anything does). False when something is left.
bool RemoveReleaseFolder(const wchar_t* folder, bool schedule, bool* scheduled = nullptr);

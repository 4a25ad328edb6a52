// A release is built beside the install folder before it replaces anything:
// in a new "~up..." folder on the same volume, every file flushed to the
// disk, the mark (Uninstall\setup.exe) written last. A folder that holds the
// mark therefore holds the whole release; one without it is a cut build that
// the next run removes. Only a whole release is renamed into the install
// folder's place (engine/run/install.h).
#pragma once

#include "engine/filesystem/restart_ops.h"

#include <windows.h>

#include "config/setup_config.h"
#include "engine/report/outcome.h"

// Whether the install folder's volume holds the new release beside what is
// there now (the application's data moves, it is not copied). Fills result
// (NotEnoughSpace, with the Program Files folder) when it does not.
bool EnoughSpaceForRelease(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& result);

// Copies every file of the package's layout (the images it has) into a new
// staging folder beside the install folder, all but the mark. staging gets
// the folder. On failure nothing is left, staging is empty and result says
// why (CopyFailed).
bool StageRelease(const wchar_t* sourceDir, const SetupConfig& config, wchar_t (&staging)[MAX_PATH],
                  SetupOutcome& result);

// Completes a staged release: writes the mark from sourceDir. Run once the
// earlier release has stopped, so that a whole build beside it is never older
// than the moment it may take its place. False when it failed.
bool CompleteStagedRelease(const wchar_t* staging, const wchar_t* sourceDir);

// Moves the application's data (every entry below from that is neither a
// file of fromRelease's or toRelease's layout nor a link) to the same place
// below to, by renames within the volume: what moves keeps its owner and
// access entries, and the time and room this takes do not grow with the
// data. A name already taken below to is never overwritten. Logged. False
// when anything stayed behind; what moved stays moved.
bool CarryApplicationData(const wchar_t* from, const wchar_t* to, const SetupConfig& fromRelease,
                          const SetupConfig& toRelease);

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

// Removes a release folder, which must be a tagged folder ("~up", "~ol",
// "~rm") in a Program Files folder: anything else is refused. Its mark first, so that what is left of it never
// counts as whole; its setup.ini last, so that it still tells whose it is.
// With schedule, what cannot go now goes at the next restart (scheduled
// says whether anything does). False when something is left.
// kind says what a scheduled deletion is to the run (engine/filesystem/restart_ops.h).
bool RemoveReleaseFolder(const wchar_t* folder, bool schedule, bool* scheduled = nullptr,
                         AtRestart kind = AtRestart::Deletion);

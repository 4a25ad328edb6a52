// What a folder is to setup, for one install folder: the one home of the
// questions "is this a release of ours, is it whole, which release is it".
// Install, uninstall, recovery, move-aside and registration all ask here.
//
// A release of ours for an install folder is a plain folder (it and its
// Uninstall folder no link; above it lies the system's Program Files
// folder) whose identity, Uninstall\setup.ini, names that install
// folder; it is whole once it holds the mark, Uninstall\setup.exe, a setup
// program of this kind by its version resource. The identity is written
// first and the mark last, so a release being built or taken apart is ours
// but not whole. The install folder itself and every tagged folder beside it
// ("~up", "~ol", "~rm") are judged by the same rule: their identity names
// the install folder, not their own path.
#pragma once

#include <windows.h>

#include "config/setup_config.h"

enum class ReleaseState
{
    Absent,       // nothing of that name
    Empty,        // a plain folder that holds nothing but empty folders
    Foreign,      // anything else that is no release of ours for that install folder
    CannotTell,   // its identity or its mark cannot be read now (another program holds it)
    Cut,          // a release of ours without its mark: being built, or being taken apart
    Whole,        // a whole release of ours
};

// Judges folder for installPath (the install folder the release must serve).
// release, when given, gets the release's configuration (its identity) for
// Cut and Whole, and is emptied otherwise. Changes nothing.
ReleaseState ExamineRelease(const wchar_t* folder, const wchar_t* installPath, SetupConfig* release = nullptr);

// The state of installPath itself, as ExamineRelease.
inline ReleaseState ExamineInstallFolder(const wchar_t* installPath, SetupConfig* release = nullptr)
{
    return ExamineRelease(installPath, installPath, release);
}

inline bool IsOurs(ReleaseState state)
{
    return state == ReleaseState::Cut || state == ReleaseState::Whole;
}

// Words for the log.
const wchar_t* DescribeReleaseState(ReleaseState state);

// True when program's version resource names it a setup program of this
// kind. cannotTell, when given, is set when the file cannot be read now.
bool IsOurSetupProgram(const wchar_t* program, bool* cannotTell = nullptr);

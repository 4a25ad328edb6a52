// The first step of every run, under the instance guard: finishing or
// undoing what an ended run (a hard end, a power cut) left beside the
// install folder, so that the run starts from one whole release whose
// outside describes it.
//
// What a run can leave, each a folder beside the install folder whose
// Uninstall\setup.ini names the install folder:
//   "~up..." a new release being built; whole once it holds the mark;
//   "~ol..." the earlier release moved aside for the swap (or, without the
//            mark, a stand-in for "no release was installed");
//   "~rm..." a folder moved aside for removal.
#pragma once

#include "config/setup_config.h"

// What an ended run left for one install folder.
struct Leftovers
{
    bool installed;      // the install folder holds a release of ours
    bool folderExists;   // anything of that name exists
    bool wholeStaging;   // a "~up..." folder that holds the mark
    bool earlier;        // a "~ol..." folder
    bool earlierWhole;   // ... that holds the mark (a release, not the stand-in)
    bool partial;        // a "~up..." folder without the mark (removed in any case)
};

enum class Recovery
{
    Nothing,           // nothing was left
    Describe,          // the release in the folder gets its outside again (a build was cut)
    FinishSwap,        // the new release is in place: describe it, remove the earlier one
    MoveStagingIn,     // the swap was cut between its renames: move the new release in, then finish
    PutEarlierBack,    // the new release is gone: the earlier one (or none) goes back, described
    ResumeInstall,     // a whole new release waits: put it in place as the ended run would have
    LeaveAlone,        // the install folder is not ours: touch nothing there
};

// The decision, from what was found.
Recovery DecideRecovery(const Leftovers& found);

// Finds what ended runs left for installPath (config's install folder),
// carries out DecideRecovery's answer, and removes the leftovers: cut
// builds, and folders moved aside for removal. Logs each step. True when
// the install folder now holds one whole release described outside, or
// nothing; false when something could not be finished.
bool RecoverInstallFolder(const SetupConfig& config);

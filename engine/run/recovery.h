// The first step of every run, under the instance guard: finishing or
// undoing what an ended run (a hard end, a power cut) left beside the
// install folder, so that the run starts from one whole release whose
// outside describes it.
//
// What a run can leave, each a folder beside the install folder that is a
// release of ours for it (engine/release/release_folder.h):
//   "~up..." a new release being built; whole once it holds the mark; it
//            never holds the application's data;
//   "~ol..." the earlier release moved aside for the swap, whole or cut,
//            with whatever of the application's data has not yet moved
//            into the new release; or, marked as such, an empty stand-in
//            for "no release was installed";
//   "~rm..." a folder moved aside for removal.
// A tagged folder without an identity of ours that holds files is kept, and
// named in the log: nothing that may be somebody's is removed by guess.
#pragma once

#include "config/setup_config.h"

// What an ended run left for one install folder.
struct Leftovers
{
    bool installed;      // the install folder holds a whole release of ours
    bool folderExists;   // something other than an empty folder is there
    bool wholeStaging;   // a "~up..." folder that holds the mark
    bool earlier;        // a "~ol..." folder
    bool earlierWhole;   // ... that holds the mark
    bool partial;        // a cut "~up..." folder (removed in any case)
    bool cannotTell;     // a setup file of the install folder, a "~up" or a "~ol" cannot be read now
    bool uninstalling;   // the run removes the installation: a waiting build is not put in place
    bool earlierStandIn; // the "~ol..." folder is the stand-in for "no release" (else a release, whole or cut)
    bool strandedMark;   // the install folder holds nothing but our setup program as its mark, beside
                         // a "~rm..." folder of ours: an uninstall of an earlier release moved the
                         // identity before the mark, and was ended between the two
};

enum class Recovery
{
    Nothing,           // nothing was left (or only what is removed in any case)
    Describe,          // the release in the folder gets its outside again (a build was cut)
    FinishSwap,        // the new release is in place: carry the data, describe it, remove the earlier one
    MoveStagingIn,     // the swap was cut between its renames: move the new release in, then finish
    PutEarlierBack,    // the new release is gone: the earlier one (or none) goes back, described
    ResumeInstall,     // a whole new release waits: put it in place as the ended run would have
    FinishMoveAside,   // the stranded mark joins the folder moved aside for removal
    LeaveAlone,        // the install folder is not ours: touch nothing there
    CannotTell,        // a setup file cannot be read now: change nothing
};

// The decision, from what was found.
Recovery DecideRecovery(const Leftovers& found);

// Finds what ended runs left for config's install folder, carries out
// DecideRecovery's answer, and removes the leftovers: cut builds, empty
// tagged folders, and folders moved aside for removal. uninstalling as in
// Leftovers. Logs each step. True when the install folder now holds one
// whole release described outside, or nothing; false when something could
// not be finished or told, and the run must not go on.
// removedOurs, when given, is set when a folder of ours that an ended run
// left was removed (an ended uninstall's "~rm", a cut build): an uninstall
// that then finds nothing else has finished that run's work.
bool RecoverInstallFolder(const SetupConfig& config, bool uninstalling, bool* removedOurs = nullptr);

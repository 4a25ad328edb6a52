// What the next run does with what an ended run left beside the install
// folder: every combination that a run can leave, and a few it cannot.
#include "engine/run/recovery.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: what an ended run left, the ten flags DecideRecovery sees for it, and the
// decision it must return.
struct Case
{
    // Streamed after a failed expectation, so a failing row is named by these words rather than by
    // its position in the table.
    const char* left;   // what an ended run left, in words
    // installed, folderExists, wholeStaging, earlier, earlierWhole, partial, cannotTell, uninstalling,
    // earlierStandIn, strandedMark
    Leftovers found;
    // The single decision the row pins; the test compares it with DecideRecovery's result for
    // found.
    Recovery expected;
};

// The cannotTell flag wins in all three rows that set it: each expects CannotTell, even beside a
// whole build or a stranded mark. The uninstalling flag changes the answer in some rows: a whole
// first build ({false, false, true, ...}) expects ResumeInstall, but Nothing once uninstalling is
// set. A cut between the swap's renames (nothing installed, no folder, wholeStaging, earlier and
// earlierWhole set) expects MoveStagingIn with or without uninstalling.
const Case kCases[] = {
    {"nothing", {true, true, false, false, false, false, false, false, false, false}, Recovery::Nothing},
    {"nothing installed, nothing left", {false, false, false, false, false, false, false, false, false, false}, Recovery::Nothing},
    {"a cut build beside an installed release (its service may be stopped)",
     {true, true, false, false, false, true, false, false, false, false}, Recovery::Describe},
    {"a cut first install", {false, false, false, false, false, true, false, false, false, false}, Recovery::Nothing},
    {"a whole build, the earlier release still in place", {true, true, true, false, false, false, false, false, false, false},
     Recovery::ResumeInstall},
    {"a whole first build", {false, false, true, false, false, false, false, false, false, false}, Recovery::ResumeInstall},
    {"a whole build beside a foreign folder", {false, true, true, false, false, false, false, false, false, false}, Recovery::LeaveAlone},
    {"the earlier release aside, the new one in place", {true, true, false, true, true, false, false, false, false, false},
     Recovery::FinishSwap},
    {"no earlier release, the new one in place", {true, true, false, true, false, false, false, false, false, false}, Recovery::FinishSwap},
    {"cut between the swap's renames", {false, false, true, true, true, false, false, false, false, false}, Recovery::MoveStagingIn},
    {"cut between the renames of a first install", {false, false, true, true, false, false, false, false, false, false},
     Recovery::MoveStagingIn},
    {"cut while putting the earlier release back", {false, false, false, true, true, false, false, false, false, false},
     Recovery::PutEarlierBack},
    {"cut while undoing a first install", {false, false, false, true, false, false, false, false, false, false}, Recovery::PutEarlierBack},
    {"the earlier release aside and something else in the folder", {false, true, false, true, true, false, false, false, false, false},
     Recovery::LeaveAlone},
    {"a setup file held open", {true, true, false, true, true, false, true, false, false, false}, Recovery::CannotTell},
    {"a held setup file beside nothing installed", {false, false, true, false, false, false, true, false, false, false},
     Recovery::CannotTell},
    {"a whole build beside an installed release, met by an uninstall", {true, true, true, false, false, false, false, true, false, false}, Recovery::Describe},
    {"a whole first build, met by an uninstall", {false, false, true, false, false, false, false, true, false, false},
     Recovery::Nothing},
    {"cut between the swap's renames, met by an uninstall", {false, false, true, true, true, false, false, true, false, false},
     Recovery::MoveStagingIn},
    {"a cut earlier release aside (an install over a cut folder, cut)",
     {false, false, false, true, false, false, false, false, false, false}, Recovery::PutEarlierBack},
    {"the stand-in aside, the new release in place", {true, true, false, true, false, false, false, false, true, false},
     Recovery::FinishSwap},
    {"an earlier release's uninstall cut between identity and mark",
     {false, true, false, false, false, false, false, true, false, true}, Recovery::FinishMoveAside},
    {"the same, met by an install", {false, true, false, false, false, false, false, false, false, true},
     Recovery::FinishMoveAside},
    {"the same with a setup file held open", {false, true, false, false, false, false, true, false, false, true},
     Recovery::CannotTell},
};

}  // namespace

// A decision prints by its name in a failure.
void PrintTo(Recovery decision, std::ostream* out)
{
    // Indexed by the decision's underlying value, so the names must follow the order of Recovery's
    // values; if the two orders differ, failures print a wrong name.
    static const char* const kNames[] = {"Nothing",        "Describe",        "FinishSwap",
                                         "MoveStagingIn",  "PutEarlierBack",  "ResumeInstall",
                                         "FinishMoveAside", "LeaveAlone",     "CannotTell"};
    // The bound check catches any value past the table (with nine names, index 9 or more) and
    // prints "(unnamed)" instead of reading past the array.
    const size_t index = static_cast<size_t>(decision);
    *out << (index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "(unnamed)");
}

// Checks DecideRecovery against each row of kCases; adding a row to the table is all a new case
// needs.
TEST(Recovery, DecidesFromWhatWasLeft)
{
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every row that fails,
    // each followed by its left text.
    for (const Case& c : kCases)
        EXPECT_EQ(c.expected, DecideRecovery(c.found)) << c.left;
}

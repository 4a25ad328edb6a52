#include "engine/run/uninstall.h"

#include "config/compose.h"
#include "config/platform_flags.h"
#include "config/setup_ini_keys.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/path_links.h"
#include "engine/filesystem/tree.h"
#include "engine/outside/process.h"
#include "engine/outside/registration.h"
#include "engine/outside/description.h"
#include "engine/outside/service_tool.h"
#include "engine/release/move_aside.h"
#include "engine/release/release_folder.h"
#include "engine/report/setup_log.h"

namespace {

// What the install folder holds. Files are removed, and the service tool
// run, only in a folder that is a whole release of ours: a folder of the
// same name that belongs to other software (or a link) is left as it is,
// and so are the entries of the name. A setup file that another program
// holds open tells nothing: that is no "not installed".
bool ExamineInstallation(const wchar_t* dir, ReleaseState& state, SetupOutcome& outcome)
{
    state = ExamineInstallFolder(dir);
    if (state == ReleaseState::CannotTell)
    {
        LogLine({L"Not done: the setup files in ", dir, L" cannot be read now (another program holds them). "
                 L"Nothing was removed."});
        return Fail(outcome, FailureReason::FolderInUse, dir);
    }
    // A cut install folder (its mark gone: an ended run, a scanner that took
    // Uninstall\setup.exe away) is still ours, and is removed: "nothing
    // installed" while its entry and its service stay would be a lie that
    // deployment tools take for success.
    if (state == ReleaseState::Cut)
        LogLine({L"The install folder ", dir, L" is a release of ours without its mark (an ended run, or a file "
                 L"taken away): it is removed as installed."});
    return true;
}

// No release of ours in the install folder. When the folder is gone or
// empty (an uninstall ended after moving its last entry, a folder deleted
// by hand) but its entry is not, the empty folder, the entry, the Run value
// and the shortcuts go, so that nothing names a program that is not there.
bool RemoveEntriesWithoutRelease(const SetupConfig& config, ReleaseState state, SetupOutcome& outcome)
{
    const wchar_t* dir = config.InstallPath;
    const bool noRelease = state == ReleaseState::Absent || state == ReleaseState::Empty;
    if (!noRelease || !IsRegistered(config))
    {
        LogLine({L"Nothing to remove: no installation of this product in ", dir, L"."});
        return Fail(outcome, FailureReason::NothingInstalled, dir);
    }
    LogLine({state == ReleaseState::Empty ? L"An empty install folder, but its Programs-list entry: removing the "
                                            L"folder, the entry and the shortcuts."
                                          : L"No install folder, but its Programs-list entry: removing the entry "
                                            L"and the shortcuts."});
    LeaveFolder(dir);
    if (state == ReleaseState::Empty && !RemoveEmptyTree(dir))
        return Fail(outcome, FailureReason::FolderInUse, dir);
    RemoveOutsideEntries(config);
    return true;
}

// A program running from the folder that does not close when asked is
// never ended: nothing is removed, and the uninstall answers 1603 with the
// product still there, for a later uninstall. Asked first, so that its
// service still runs when it stays.
bool CloseInstalledPrograms(const wchar_t* dir, SetupOutcome& outcome)
{
    wchar_t stillRunning[MAX_PATH];
    if (CloseProgramsRunningFrom(dir, stillRunning))
        return true;
    LogLine({L"Not done: ", stillRunning, L" did not close when asked. Nothing was removed."});
    return Fail(outcome, FailureReason::AppStillRunning, stillRunning);
}

// Stops and removes the service (NT 6.x). A service tool that fails leaves
// its service behind, but the rest goes: false says that this step was not
// done, and the log which part.
bool RemoveInstalledService(const wchar_t* dir)
{
    if (!g_bIsNT6)
        return true;
    // The tool runs as SYSTEM: never from a folder others may change (the
    // tool's run refuses that itself, and the log says so). Without it (an
    // ended uninstall moved it, after it had removed the service) what
    // counts is whether a service still runs from here.
    bool removed = false;
    if (HasServiceTool(dir))
        removed = StopAndRemoveServiceAndWait(dir);
    else
    {
        removed = !HasServiceIn(dir);
        LogLine({L"No service tool in ", dir, removed ? L", and no service has its program there: nothing to stop."
                                                      : L", but a service has its program there: it cannot be "
                                                        L"stopped and removed without the tool."});
    }
    if (!removed)
        LogLine({L"Next: the rest of the installation is removed all the same; the service stays, and the "
                 L"uninstall answers that a step was not done."});
    return removed;
}

// Moves the install folder aside, whole. When it cannot move, everything
// stays, mark and all, and the service is installed again: the installation
// and its entry remain for a later uninstall to finish.
bool MoveInstallationAside(const wchar_t* dir, wchar_t (&aside)[MAX_PATH], SetupOutcome& outcome)
{
    if (MoveInstallFolderAside(dir, aside))
        return true;
    LogLine({L"Not done: the install folder could not move aside. The installation and its entry stay."});
    if (g_bIsNT6 && HasServiceTool(dir))
        InstallService(dir);
    return Fail(outcome, FailureReason::FolderInUse, dir);
}

}  // namespace

bool RunUninstall(const SetupConfig& config, wchar_t (&aside)[MAX_PATH], SetupOutcome& outcome)
{
    aside[0] = L'\0';
    outcome = SetupOutcome();
    const wchar_t* dir = config.InstallPath;
    if (dir[0] == L'\0')
        return Fail(outcome, FailureReason::UnsafeSetting, KeyOf(IniKey::APPFolderName).name);

    ReleaseState state = ReleaseState::Absent;
    if (!ExamineInstallation(dir, state, outcome))
        return false;
    if (!IsOurs(state))
        return RemoveEntriesWithoutRelease(config, state, outcome);
    if (!CloseInstalledPrograms(dir, outcome))
        return false;
    const bool serviceRemoved = RemoveInstalledService(dir);
    FILETIME movedAt;
    GetSystemTimeAsFileTime(&movedAt);
    if (!MoveInstallationAside(dir, aside, outcome))
        return false;
    // A program of the installation that runs on once its service was
    // stopped and every program asked has closed was never asked (a service
    // process that its manager lost track of): it would keep its file
    // until the restart. After a step that failed nothing is ended.
    if (serviceRemoved)
        EndProgramsRunningFrom(aside, dir, movedAt);
    // From here on nothing names the install folder: an install right after
    // this one is never touched.
    RemoveOutsideEntries(config);
    return serviceRemoved || Fail(outcome, FailureReason::ServiceFailed, L"");
}

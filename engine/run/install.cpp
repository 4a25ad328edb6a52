#include "engine/run/install.h"

#include <wchar.h>

#include "config/compose.h"
#include "config/platform_flags.h"
#include "config/setup_ini_keys.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/tree.h"
#include "engine/outside/description.h"
#include "engine/outside/process.h"
#include "engine/outside/shortcuts.h"
#include "engine/outside/service_tool.h"
#include "engine/release/layout.h"
#include "engine/release/move_aside.h"
#include "engine/release/package_record.h"
#include "engine/release/release_folder.h"
#include "engine/release/staged_release.h"
#include "engine/release/tagged_names.h"
#include "engine/report/notices.h"
#include "engine/report/setup_log.h"
#include "res/english_texts.h"

namespace {

// Logs why an install failed, in the failure screen's words.
void LogFailure(const wchar_t* what, const SetupOutcome& outcome)
{
    wchar_t reason[1024];
    EnglishFailureReason(outcome, reason);
    LogLine({what, reason});
}

// Compares two versions part by part as numbers ("2.10" is newer than
// "2.9"); a part that is no number compares as text. Negative, zero or
// positive, as wcscmp.
int CompareVersions(const wchar_t* a, const wchar_t* b)
{
    while (*a != L'\0' || *b != L'\0')
    {
        wchar_t* endA = nullptr;
        wchar_t* endB = nullptr;
        unsigned long partA = wcstoul(a, &endA, 10);
        unsigned long partB = wcstoul(b, &endB, 10);
        if (endA == a || endB == b)
            return wcscmp(a, b);
        if (partA != partB)
            return partA < partB ? -1 : 1;
        a = *endA == L'.' ? endA + 1 : endA;
        b = *endB == L'.' ? endB + 1 : endB;
    }
    return 0;
}

// The release found in the install folder, and the one replacing it.
void LogReleases(const SetupConfig& config)
{
    SetupConfig earlier;
    if (ExamineInstallFolder(config.InstallPath, &earlier) != ReleaseState::Whole)
    {
        LogLine({L"Installing ", config.AppName, L" ", config.Version, L" into ", config.InstallPath,
                 L": no release is installed there."});
        return;
    }
    int order = CompareVersions(earlier.Version, config.Version);
    LogLine({L"Installing ", config.AppName, L" ", config.Version, L" into ", config.InstallPath, L": ",
             earlier.Version, L" is replaced by ", config.Version,
             order < 0 ? L" (an upgrade)." : order > 0 ? L" (a downgrade)." : L" (the same release)."});
}

// The release in the install folder (ours, or none) and the new one that
// replaces it, through the steps of the swap. A step that fails says why in
// outcome.
struct Swap
{
    Swap(const SetupConfig& newRelease, SetupOutcome& result) : config(newRelease), earlierConfig(), outcome(result) {}

    bool Refuse(FailureReason reason, const wchar_t* detail) { return Fail(outcome, reason, detail); }

    const SetupConfig& config;    // the new release's
    SetupConfig earlierConfig;    // the earlier release's own (empty when there was none)
    bool hadEarlier = false;      // a release of ours was in the install folder
    bool serviceStopped = false;  // its service was stopped and removed
    wchar_t earlier[MAX_PATH] = L"";   // "~ol...": the earlier release, or the stand-in for none
    FILETIME movedAt = {};        // when the earlier release left the install folder
    SetupOutcome& outcome;
};

// What the install folder holds: a release of ours, nothing, or what is
// not ours to replace (other software's folder, a setup file that cannot
// be read now).
bool FindEarlierRelease(Swap& swap)
{
    const wchar_t* dir = swap.config.InstallPath;
    const ReleaseState found = ExamineInstallFolder(dir, &swap.earlierConfig);
    swap.hadEarlier = IsOurs(found);
    if (found == ReleaseState::Foreign)
        return swap.Refuse(FailureReason::ForeignFolder, dir);
    if (found == ReleaseState::CannotTell)
        return swap.Refuse(FailureReason::FolderInUse, dir);
    return true;
}

// After a failure before the new release is in place: the earlier
// release's service, stopped and removed for the swap, is installed and
// started again (the tool's -i), so that the earlier release runs on as it
// was.
void ReinstallEarlierService(const Swap& swap)
{
    if (swap.serviceStopped)
        InstallService(swap.config.InstallPath);   // logs what became of the service
}

// Stops the earlier release: every program that runs from the install
// folder is asked to close (while its service still runs, which it may
// need to save its work), then the service stops. Nothing is ended by
// force: when a program would not close or the service would not stop, the
// earlier release runs on as it was (the install's failure path installs
// its service again).
bool StopEarlierRelease(Swap& swap)
{
    const wchar_t* dir = swap.config.InstallPath;
    wchar_t stillRunning[MAX_PATH] = L"";
    if (swap.hadEarlier && !CloseProgramsRunningFrom(dir, stillRunning))
        return swap.Refuse(FailureReason::AppStillRunning, stillRunning);
    if (swap.hadEarlier && g_bIsNT6 && HasServiceTool(dir))
    {
        swap.serviceStopped = true;
        if (!StopAndRemoveServiceAndWait(dir))
        {
            LogLine({L"Next: the earlier release stays as it was, and its service is installed again; nothing of "
                     L"the new release is installed."});
            return swap.Refuse(FailureReason::ServiceFailed, L"");
        }
    }
    return true;
}

// Writes the mark of the build from sourceDir (none: a build the recovery
// found whole has it), once the earlier release has stopped.
bool CompleteBuild(Swap& swap, const wchar_t* staging, const wchar_t* sourceDir)
{
    if (sourceDir == nullptr || CompleteStagedRelease(staging, sourceDir))
        return true;
    return swap.Refuse(FailureReason::CopyFailed, L"");
}

// Marks folder (its identity written) as the stand-in for "no release".
bool MarkStandIn(const wchar_t* folder)
{
    wchar_t path[MAX_PATH];
    if (!Compose(path, {folder, L"\\", kStandInMark}))
        return false;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const char text[] = "Stands in for no release: nothing here is anybody's.\r\n";
    DWORD written = 0;
    const bool done = WriteFile(file, text, sizeof(text) - 1, &written, nullptr) && FlushFileBuffers(file);
    CloseHandle(file);
    return done;
}

// The earlier release (or, where none was, a stand-in that names the
// install folder and holds nothing else) moves aside to "~ol...", so that
// the next run knows what to undo. An empty folder of the install folder's
// name goes (the package check lets nothing else be there). False when
// nothing changed.
bool MoveEarlierAside(Swap& swap, const wchar_t* staging, const wchar_t* parent)
{
    const wchar_t* dir = swap.config.InstallPath;
    if (swap.hadEarlier)
    {
        // A service process or the application may take a moment to end
        // after being stopped.
        if (RetriedWhileInUse([&] { return MoveToTaggedName(dir, Tag::Earlier, swap.earlier); }))
            return true;
        wchar_t code[16];
        LogLine({L"The install folder cannot move: error ", Decimal(GetLastError(), code)});
        return swap.Refuse(FailureReason::FolderInUse, dir);
    }
    wchar_t identity[MAX_PATH];
    wchar_t source[MAX_PATH];
    DWORD error = ERROR_SUCCESS;
    if (!CreateTaggedFolder(parent, Tag::Earlier, swap.earlier) || !Compose(identity, {swap.earlier, L"\\Uninstall"}) ||
        !CreateDirectoryW(identity, nullptr) || !Compose(identity, {swap.earlier, L"\\", kLayoutIdentity}) ||
        !Compose(source, {staging, L"\\", kLayoutIdentity}) || !CopyFlushed(source, identity, error) ||
        !MarkStandIn(swap.earlier))
    {
        if (swap.earlier[0] != L'\0')
            RemoveReleaseFolder(swap.earlier, false);
        return swap.Refuse(FailureReason::CopyFailed, L"");
    }
    if (PathExists(dir) && !RemoveEmptyTree(dir))
    {
        RemoveReleaseFolder(swap.earlier, false);
        return swap.Refuse(FailureReason::FolderInUse, dir);
    }
    return true;
}

// The swap: the earlier release moves aside and the new one takes its
// place, two renames with nothing between them. On false the earlier
// release is in the install folder again (its service still removed).
bool SwapReleases(Swap& swap, const wchar_t* staging)
{
    const wchar_t* dir = swap.config.InstallPath;
    wchar_t parent[MAX_PATH];
    if (!ParentOf(dir, parent))
        return swap.Refuse(FailureReason::UnsafeSetting, KeyOf(IniKey::APPFolderName).name);
    LeaveFolder(dir);
    // Programs started from the install folder before this moment ran the
    // earlier release.
    GetSystemTimeAsFileTime(&swap.movedAt);
    if (!MoveEarlierAside(swap, staging, parent))
        return false;
    if (!MoveFolder(staging, dir))
    {
        wchar_t code[16];
        LogLine({L"The new release cannot move into place: error ", Decimal(GetLastError(), code)});
        if (swap.hadEarlier)
            MoveFolder(swap.earlier, dir);
        else
            RemoveReleaseFolder(swap.earlier, false);
        return swap.Refuse(FailureReason::FolderInUse, dir);
    }
    // Logged after the swap: nothing lies between its two renames.
    if (swap.hadEarlier)
        LogLine({L"The swap: the earlier release renamed from ", dir, L" to ", swap.earlier, L", then the new "
                 L"release renamed from ", staging, L" to ", dir});
    else
        LogLine({L"The swap: an empty stand-in for the earlier release made at ", swap.earlier,
                 L" (there was none), then the new release renamed from ", staging, L" to ", dir});
    LogLine({L"The new release is in place: ", dir});
    return true;
}

// After a failure once the new release is in place: the application's data
// goes back into the earlier release, the new release moves aside for
// removal, the earlier one comes back and is described again. Where a step
// cannot be done, both releases stay as they are, whole, for the next run's
// recovery to finish.
void PutEarlierBack(Swap& swap)
{
    const wchar_t* dir = swap.config.InstallPath;
    LogLine({swap.hadEarlier ? L"Next: putting the earlier release back."
                             : L"Next: taking the new release out again (no release was installed before)."});
    if (g_bIsNT6 && HasServiceTool(dir))
        StopAndRemoveServiceAndWait(dir);
    if (swap.hadEarlier && !CarryApplicationData(dir, swap.earlier, swap.config, swap.earlierConfig))
    {
        LogLine({L"The application's data could not all go back: both releases stay for the next run."});
        return;
    }
    LeaveFolder(dir);
    wchar_t rejected[MAX_PATH];
    if (!RetriedWhileInUse([&] { return MoveToTaggedName(dir, Tag::Removal, rejected); }))
    {
        LogLine({L"The new release cannot move aside: both releases stay for the next run."});
        return;
    }
    LogLine({L"Moved aside for removal: ", dir, L" to ", rejected, L" (the new release)"});
    if (!swap.hadEarlier)
    {
        RemoveOutsideEntries(swap.config);
        RemoveReleaseFolder(swap.earlier, true);
    }
    else if (MoveFolder(swap.earlier, dir))
        LogStep(L"The earlier release is described again",
                DescribeRelease(swap.earlierConfig) == FailureReason::None);
    else
        LogLine({L"The earlier release cannot move back: the next run puts it back."});
    bool ignored = false;
    DiscardReleaseFolder(rejected, ignored);
}

}  // namespace

bool FinishReleaseInPlace(const wchar_t* earlier, const SetupConfig& earlierConfig, const SetupConfig& config,
                          SetupOutcome& outcome, const wchar_t* formerFolder, FILETIME movedAt)
{
    const wchar_t* dir = config.InstallPath;
    const bool earlierWasRelease = earlierConfig.InstallPath[0] != L'\0';
    if (earlierWasRelease && !CarryApplicationData(earlier, dir, earlierConfig, config))
    {
        LogLine({L"The application's data could not all be carried: the earlier release is kept."});
        return Fail(outcome, FailureReason::CopyFailed, L"");
    }
    const FailureReason described = DescribeRelease(config);
    if (described != FailureReason::None)
        return Fail(outcome, described, L"");
    if (earlierWasRelease)
        RemoveEntriesNoLongerNamed(earlierConfig, config);
    DiscardReleaseFolder(earlier, outcome.restartNeeded, formerFolder, movedAt);
    return true;
}

bool PutReleaseInPlace(const wchar_t* staging, const wchar_t* sourceDir, const SetupConfig& config,
                       SetupOutcome& outcome)
{
    outcome.restartNeeded = false;
    Swap swap{config, outcome};
    if (!FindEarlierRelease(swap) || !StopEarlierRelease(swap) || !CompleteBuild(swap, staging, sourceDir) ||
        !SwapReleases(swap, staging))
    {
        ReinstallEarlierService(swap);
        RemoveReleaseFolder(staging, true);
        LogFailure(L"The install failed: ", outcome);
        return false;
    }
    // Every program asked to close has ended: one that runs on from the
    // earlier release was never asked (a service process its manager lost).
    if (FinishReleaseInPlace(swap.earlier, swap.earlierConfig, config, outcome, config.InstallPath, swap.movedAt))
        return true;
    LogFailure(L"The install failed: ", outcome);
    PutEarlierBack(swap);
    return false;
}

bool RunInstall(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& outcome)
{
    outcome = SetupOutcome();
    // Before the first change to the machine: a package that is not complete,
    // a configuration that names no safe folder (an empty one would mean a
    // drive root), a folder that other software already uses, or a volume
    // without room for the new release beside the earlier one.
    if (!CheckInstall(sourceDir, config, outcome))
    {
        LogFailure(L"The package check refused the install: ", outcome);
        return false;
    }
    LogLine({L"The package check passed."});
    if (!ProvePackage(sourceDir, config, g_bIsNT6 != 0, outcome))
    {
        LogFailure(L"The package is not the release's: ", outcome);
        return false;
    }
    LogReleases(config);
    if (!EnoughSpaceForRelease(sourceDir, config, outcome))
    {
        LogFailure(L"The install was refused: ", outcome);
        return false;
    }
    wchar_t staging[MAX_PATH];
    bool staged = false;
    {
        ShellWarmUp shell;   // meanwhile: ready when the shortcuts are made
        staged = StageRelease(sourceDir, config, staging, outcome);
    }
    if (!staged)
    {
        LogFailure(L"Copying the payload failed: ", outcome);
        return false;
    }
    bool complete = PutReleaseInPlace(staging, sourceDir, config, outcome);
    if (complete && outcome.restartNeeded)
    {
        LogLine({L"The earlier release's files that other programs hold are removed at the next restart."});
        LogLine({L"" TEXT_INSTALL_RESTART});
    }
    return complete;
}

bool RunSilentInstall(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& outcome)
{
    bool complete = RunInstall(sourceDir, config, outcome);
    // Only a complete install starts the application: after a refusal the
    // install folder may be another program's, whose file of that name would
    // run with the installer's rights.
    if (complete && config.LaunchAPInSilentMode)
        LaunchInstalledApp(config);
    return complete;
}

bool LaunchInstalledApp(const SetupConfig& config)
{
    if (config.InstallPath[0] == L'\0' || config.APPFileName[0] == L'\0')
        return false;
    wchar_t appPath[MAX_PATH];
    wchar_t commandLine[MAX_PATH];
    if (!Compose(appPath, {config.InstallPath, L"\\", config.APPFileName})
        || !ComposeCommandLine(commandLine, appPath, nullptr))
        return false;
    return LaunchAsSignedInUser(commandLine, config.InstallPath);
}

#include "engine/install.h"

#include <wchar.h>

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/compatibility.h"
#include "engine/files.h"
#include "engine/move_aside.h"
#include "engine/notices.h"
#include "engine/process.h"
#include "engine/registration.h"
#include "engine/service_tool.h"
#include "engine/setup_log.h"
#include "engine/shortcuts.h"
#include "engine/staged_release.h"
#include "engine/tagged_names.h"
#include "engine/tree.h"
#include "engine/uninstall.h"
#include "res/english_texts.h"

namespace {

// Logs a step's outcome and returns it.
bool LogStep(const wchar_t* step, bool done)
{
    LogLine({step, done ? L": done" : L": FAILED"});
    return done;
}

// Logs why an install failed, in the failure screen's words.
void LogFailure(const wchar_t* what, const PackageCheck& outcome)
{
    wchar_t reason[1024];
    EnglishFailureReason(outcome, reason);
    LogLine({what, reason});
}

bool Fail(PackageCheck& outcome, PackageProblem problem, const wchar_t* detail)
{
    outcome.problem = problem;
    if (!Compose(outcome.detail, {detail}))
        outcome.detail[0] = L'\0';
    LogFailure(L"The install failed: ", outcome);
    return false;
}

bool HasServiceTool(const wchar_t* dir)
{
    wchar_t tool[MAX_PATH];
    return Compose(tool, {dir, L"\\Zerbex.exe"}) && PathExists(tool);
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
    wchar_t uninstall[MAX_PATH];
    SetupConfig earlier;
    if (!HoldsInstallation(config.InstallPath) || !Compose(uninstall, {config.InstallPath, L"\\Uninstall\\"}))
    {
        LogLine({L"Installing ", config.AppName, L" ", config.Version, L" into ", config.InstallPath,
                 L": no release is installed there."});
        return;
    }
    ReadSetupConfig(uninstall, earlier);
    int order = CompareVersions(earlier.Version, config.Version);
    LogLine({L"Installing ", config.AppName, L" ", config.Version, L" into ", config.InstallPath, L": ",
             earlier.Version, L" is replaced by ", config.Version,
             order < 0 ? L" (an upgrade)." : order > 0 ? L" (a downgrade)." : L" (the same release)."});
}

// The earlier release's outside, as it was, after a failed swap.
void DescribeAgain(const wchar_t* dir)
{
    wchar_t uninstall[MAX_PATH];
    SetupConfig earlier;
    if (!HoldsInstallation(dir) || !Compose(uninstall, {dir, L"\\Uninstall\\"}))
        return;
    ReadSetupConfig(uninstall, earlier);
    LogStep(L"The earlier release is described again", DescribeRelease(earlier));
}

}  // namespace

bool DescribeRelease(const SetupConfig& config)
{
    const wchar_t* dir = config.InstallPath;
    bool complete = LogStep(L"Programs-list registration", RegisterInstallation(config));
    // The service is part of the installation on NT 6.x.
    if (g_bIsNT6)
        complete &= LogStep(L"Service install", InstallService(dir));

    wchar_t appPath[MAX_PATH];
    wchar_t uninstaller[MAX_PATH];
    bool haveAppPath = config.APPFileName[0] != L'\0' && Compose(appPath, {dir, L"\\", config.APPFileName});
    if (haveAppPath)
    {
        CreateDesktopShortcut(appPath, config.AppName);
        CreateProgramsShortcut(config.AppName, appPath, config.AppName, nullptr);
    }
    if (Compose(uninstaller, {dir, L"\\Uninstall\\setup.exe"}))
        CreateProgramsShortcut(config.AppName, uninstaller, L"Uninstall", L"delpkg");
    LogLine({L"Shortcuts made."});
    if (g_bIsNT6 && haveAppPath)
        WriteCompatibilityMarker(appPath);
    // On the disk before the run reports: a power cut after the exit code
    // must not take the entry back to an earlier release.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RegFlushKey(HKEY_CURRENT_USER);
    return complete;
}

bool PutReleaseInPlace(const wchar_t* staging, const wchar_t* sourceDir, const SetupConfig& config,
                       PackageCheck& outcome)
{
    const wchar_t* dir = config.InstallPath;
    outcome.restartNeeded = false;
    bool hadEarlier = HoldsInstallation(dir);
    bool discarded = false;
    auto giveUp = [&](PackageProblem problem, const wchar_t* detail) {
        if (!discarded)
            RemoveReleaseFolder(staging, true);
        return Fail(outcome, problem, detail);
    };

    // The earlier release stops: its service first (it runs from the
    // folder), then the application.
    bool serviceStopped = false;
    if (hadEarlier && g_bIsNT6 && HasServiceTool(dir))
    {
        serviceStopped = true;
        if (!LogStep(L"The earlier release's service stopped and removed", StopAndRemoveServiceAndWait(dir)))
        {
            LogStep(L"The earlier release's service installed again", InstallService(dir));
            return giveUp(PackageProblem::ServiceFailed, L"");
        }
    }
    auto restartEarlierService = [&]() {
        if (serviceStopped)
            LogStep(L"The earlier release's service installed again", InstallService(dir));
    };
    const bool appClosed = CloseRunningApp(config.AppName);
    if (!appClosed)
        LogLine({L"The application did not end when asked to close."});

    if (sourceDir != nullptr && !CompleteStagedRelease(staging, sourceDir, config))
    {
        restartEarlierService();
        return giveUp(PackageProblem::CopyFailed, L"");
    }

    // The swap: the earlier release (or an empty folder left where none
    // was) moves aside, the new one takes its place. Where no release was,
    // an empty "~ol..." folder that names the install folder stands for "no
    // earlier release", so that the next run knows what to undo.
    wchar_t parent[MAX_PATH];
    wchar_t earlier[MAX_PATH];
    const wchar_t* name = wcsrchr(dir, L'\\');
    if (name == nullptr || !Compose(parent, {dir}))
        return giveUp(PackageProblem::UnsafeSetting, L"APPFolderName");
    parent[name - dir] = L'\0';
    LeaveFolder(dir);
    // Programs started from the install folder before this moment ran the
    // earlier release.
    FILETIME movedAt;
    GetSystemTimeAsFileTime(&movedAt);
    if (hadEarlier)
    {
        // A service process or the application may take a moment to end
        // after being stopped.
        if (!RetriedWhileInUse([&] { return MoveToTaggedName(dir, Tag::Earlier, earlier); }))
        {
            wchar_t code[16];
            LogLine({L"The install folder cannot move: error ", Decimal(GetLastError(), code)});
            restartEarlierService();
            return giveUp(PackageProblem::FolderInUse, dir);
        }
    }
    else
    {
        wchar_t identity[MAX_PATH];
        wchar_t source[MAX_PATH];
        DWORD error = ERROR_SUCCESS;
        if (!CreateTaggedFolder(parent, Tag::Earlier, earlier) || !Compose(identity, {earlier, L"\\Uninstall"}) ||
            !CreateDirectoryW(identity, nullptr) || !Compose(identity, {earlier, L"\\Uninstall\\setup.ini"}) ||
            !Compose(source, {staging, L"\\Uninstall\\setup.ini"}) || !CopyFlushed(source, identity, error))
        {
            if (earlier[0] != L'\0')
                RemoveTree(earlier, false);
            return giveUp(PackageProblem::CopyFailed, L"");
        }
        // An empty folder of that name (nothing else may be there: the
        // package check refuses anything else) goes.
        if (PathExists(dir) && !RemoveTree(dir, false))
        {
            RemoveTree(earlier, false);
            return giveUp(PackageProblem::FolderInUse, dir);
        }
    }
    if (!MoveFolder(staging, dir))
    {
        wchar_t code[16];
        LogLine({L"The new release cannot move into place: error ", Decimal(GetLastError(), code)});
        if (hadEarlier)
            MoveFolder(earlier, dir);
        else
            RemoveTree(earlier, false);
        restartEarlierService();
        return giveUp(PackageProblem::FolderInUse, dir);
    }
    discarded = true;   // staging is the install folder now
    // Logged after the swap: nothing lies between its two renames.
    LogLine({hadEarlier ? L"The earlier release moved aside to " : L"No earlier release; its stand-in is ", earlier});
    LogLine({L"The new release is in place: ", dir});

    if (!DescribeRelease(config))
    {
        // The earlier release goes back, and the outside with it.
        wchar_t rejected[MAX_PATH];
        LogLine({L"Putting the earlier release back."});
        if (g_bIsNT6 && HasServiceTool(dir))
            StopAndRemoveServiceAndWait(dir);
        LeaveFolder(dir);
        if (RetriedWhileInUse([&] { return MoveToTaggedName(dir, Tag::Removal, rejected); }))
        {
            bool ignored = false;
            if (hadEarlier && MoveFolder(earlier, dir))
                DescribeAgain(dir);
            else if (!hadEarlier)
            {
                RemoveOutsideEntries(config);
                RemoveTree(earlier, false);
            }
            DiscardReleaseFolder(rejected, ignored);
        }
        outcome.problem = PackageProblem::CopyFailed;
        return false;
    }
    // An application that would not close is never ended by force: what it
    // holds of the earlier release waits for the restart.
    DiscardReleaseFolder(earlier, outcome.restartNeeded, appClosed ? dir : nullptr, movedAt);
    return true;
}

bool RunInstall(const wchar_t* sourceDir, const SetupConfig& config, PackageCheck* outcome)
{
    PackageCheck check;
    PackageCheck& result = outcome != nullptr ? *outcome : check;
    result.restartNeeded = false;
    // Before the first change to the machine: a package that is not complete,
    // a configuration that names no safe folder (an empty one would mean a
    // drive root), a folder that other software already uses, or a volume
    // without room for the new release beside the earlier one.
    if (!CheckInstall(sourceDir, config, result))
    {
        LogFailure(L"The package check refused the install: ", result);
        return false;
    }
    LogLine({L"The package check passed."});
    LogReleases(config);
    if (!EnoughSpaceForRelease(sourceDir, config, result))
    {
        LogFailure(L"The install was refused: ", result);
        return false;
    }
    wchar_t staging[MAX_PATH];
    bool staged = false;
    {
        ShellWarmUp shell;   // meanwhile: ready when the shortcuts are made
        staged = StageRelease(sourceDir, config, staging, result);
    }
    if (!staged)
    {
        LogFailure(L"Copying the payload failed: ", result);
        return false;
    }
    bool complete = PutReleaseInPlace(staging, sourceDir, config, result);
    if (complete && result.restartNeeded)
    {
        LogLine({L"The earlier release's files that other programs hold are removed at the next restart."});
        LogLine({L"" TEXT_INSTALL_RESTART});
    }
    return complete;
}

bool RunSilentInstall(const wchar_t* sourceDir, PackageCheck* outcome)
{
    SetFailureMessagesShown(false);   // no window at all; the exit code tells
    SetupConfig config;
    ReadSetupConfig(sourceDir, config);
    PackageCheck check;
    PackageCheck& result = outcome != nullptr ? *outcome : check;
    bool complete = RunInstall(sourceDir, config, &result);
    // Only a complete install starts the application: after a refusal the
    // install folder may be another program's, whose file of that name would
    // run with the installer's rights.
    if (complete && config.LaunchAPInSilentMode)
        LaunchInstalledApp(sourceDir, &config);
    return complete;
}

bool LaunchInstalledApp(const wchar_t* sourceDir, const SetupConfig* config)
{
    SetupConfig local;
    if (config != nullptr)
        local = *config;
    else
        ReadSetupConfig(sourceDir, local);

    if (local.InstallPath[0] == L'\0' || local.APPFileName[0] == L'\0')
        return false;
    wchar_t appPath[MAX_PATH];
    wchar_t commandLine[MAX_PATH];
    if (!Compose(appPath, {local.InstallPath, L"\\", local.APPFileName})
        || !ComposeCommandLine(commandLine, appPath, nullptr))
        return false;
    return LaunchProcess(commandLine, local.InstallPath, true);
}

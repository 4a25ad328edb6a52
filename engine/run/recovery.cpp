#include "engine/run/recovery.h"

#include <wchar.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/run/install.h"
#include "engine/release/layout.h"
#include "engine/filesystem/folder_rights.h"
#include "engine/release/release_folder.h"
#include "engine/report/setup_log.h"
#include "engine/release/staged_release.h"
#include "engine/release/tagged_names.h"
#include "engine/filesystem/tree.h"
#include "engine/outside/description.h"

namespace {

// The release folders found beside the install folder, for it.
struct Found
{
    Leftovers state = {};
    wchar_t staging[MAX_PATH] = L"";
    SetupConfig stagingConfig = {};
    wchar_t earlier[MAX_PATH] = L"";
    SetupConfig earlierConfig = {};
    ReleaseState earlierState = ReleaseState::Absent;
    wchar_t removal[MAX_PATH] = L"";   // a "~rm..." folder of ours
};

const wchar_t* NameOf(const wchar_t* path)
{
    return wcsrchr(path, L'\\') + 1;
}

bool HasStandInMark(const wchar_t* folder)
{
    wchar_t mark[MAX_PATH];
    return Compose(mark, {folder, L"\\", kStandInMark}) && PathExists(mark);
}

// True when folder holds our setup program as its mark and no other file.
bool HoldsOnlyOurMark(const wchar_t* folder)
{
    bool onlyMark = true;
    bool any = false;
    ForEachFileBelow(folder, [&](const wchar_t* path, const wchar_t* relative, DWORD) {
        onlyMark = _wcsicmp(relative, kLayoutMark) == 0 && IsOurSetupProgram(path);
        any = true;
        return onlyMark;
    });
    return any && onlyMark;
}

// Reads what lies beside installPath, changing nothing.
Found Survey(const wchar_t* installPath, const wchar_t* parent, bool uninstalling)
{
    Found found;
    found.state.uninstalling = uninstalling;
    const ReleaseState installed = ExamineInstallFolder(installPath);
    found.state.installed = installed == ReleaseState::Whole;
    found.state.folderExists = installed != ReleaseState::Absent && installed != ReleaseState::Empty;
    found.state.cannotTell = installed == ReleaseState::CannotTell;
    ForEachEntry(parent, [&](const wchar_t* child, DWORD attributes) {
        if (child == nullptr || !IsPlainFolder(attributes) || !IsAnyTagged(NameOf(child)))
            return true;
        const wchar_t* name = NameOf(child);
        // A folder others may change tells nothing of ours: its files could
        // be anyone's, planted to be moved or removed with setup's rights.
        if (!OnlySystemMayChangeFolder(child))
        {
            LogLine({L"Kept, not read: ", child, L" (others than the system may change it)."});
            return true;
        }
        SetupConfig release;
        const ReleaseState state = ExamineRelease(child, installPath, &release);
        if (state == ReleaseState::CannotTell && !IsTagged(name, Tag::Removal))
        {
            LogLine({L"Cannot tell what an ended run left: the setup files of ", child, L" cannot be read now."});
            found.state.cannotTell = true;
        }
        else if (IsTagged(name, Tag::Staging) && state == ReleaseState::Whole && found.staging[0] == L'\0' &&
                 Compose(found.staging, {child}))
        {
            found.state.wholeStaging = true;
            found.stagingConfig = release;
        }
        else if (IsTagged(name, Tag::Staging) && state == ReleaseState::Cut)
            found.state.partial = true;
        else if (IsTagged(name, Tag::Earlier) && IsOurs(state) && found.earlier[0] == L'\0' &&
                 Compose(found.earlier, {child}))
        {
            found.state.earlier = true;
            found.state.earlierWhole = state == ReleaseState::Whole;
            found.state.earlierStandIn = state == ReleaseState::Cut && HasStandInMark(child);
            found.earlierState = state;
            found.earlierConfig = release;
        }
        else if (IsTagged(name, Tag::Removal) && IsOurs(state) && found.removal[0] == L'\0')
            Compose(found.removal, {child});
        return true;
    });
    found.state.strandedMark =
        installed == ReleaseState::Foreign && found.removal[0] != L'\0' && HoldsOnlyOurMark(installPath);
    return found;
}

// Removes what is left only to be removed, once the decision is carried
// out: cut (or second, or unwanted) builds, tagged folders that hold
// nothing, and folders moved aside for removal with their scripts. A
// tagged folder that is no release of ours for this install folder, or an
// earlier release that is still there, is left alone.
void RemoveLeftovers(const wchar_t* installPath, const wchar_t* parent, bool& removedOurs)
{
    ForEachEntry(parent, [&](const wchar_t* child, DWORD attributes) {
        if (child == nullptr || !IsPlainFolder(attributes) || !IsAnyTagged(NameOf(child)) ||
            !OnlySystemMayChangeFolder(child))
            return true;
        const wchar_t* name = NameOf(child);
        const ReleaseState state = ExamineRelease(child, installPath);
        if (state == ReleaseState::Empty || (IsOurs(state) && !IsTagged(name, Tag::Earlier)))
        {
            LogLine({L"Removing what an ended run left: ", child});
            RemoveReleaseFolder(child, true);
            removedOurs |= state != ReleaseState::Empty;
            // An ended uninstall's script beside it, once the folder is gone,
            // has nothing left to do.
            wchar_t script[MAX_PATH];
            if (IsTagged(name, Tag::Removal) && !PathExists(child) && Compose(script, {child, L".bat"}))
                DeleteFileW(script);
        }
        else if (state != ReleaseState::Foreign)
            LogLine({L"Left alone: ", child, L" (", DescribeReleaseState(state), L")"});
        else if (HoldsAnything(child))
            LogLine({L"Kept: ", child, L" holds files but no identity that names ", installPath,
                     L": it is not removed (it may be somebody's; remove it by hand once you know it is not)."});
        return true;
    });
}

bool DescribeInstalled(const wchar_t* installPath)
{
    SetupConfig release;
    return ExamineInstallFolder(installPath, &release) == ReleaseState::Whole &&
           DescribeRelease(release) == FailureReason::None;
}

// The earlier release's own configuration, whole or cut (the user's data
// is carried from either), or an empty one for the stand-in of "no release".
SetupConfig EarlierReleaseOf(const Found& found)
{
    return found.state.earlierStandIn ? SetupConfig() : found.earlierConfig;
}

}  // namespace

Recovery DecideRecovery(const Leftovers& found)
{
    if (found.cannotTell)
        return Recovery::CannotTell;
    if (found.strandedMark)
        return Recovery::FinishMoveAside;
    if (found.earlier)
    {
        if (found.installed)
            return Recovery::FinishSwap;
        if (found.folderExists)
            return Recovery::LeaveAlone;
        return found.wholeStaging ? Recovery::MoveStagingIn : Recovery::PutEarlierBack;
    }
    // An uninstall puts no waiting build in place: it goes with the rest.
    if (found.wholeStaging && !found.uninstalling)
        return found.installed || !found.folderExists ? Recovery::ResumeInstall : Recovery::LeaveAlone;
    if ((found.partial || found.wholeStaging) && found.installed)
        return Recovery::Describe;
    return Recovery::Nothing;
}

bool RecoverInstallFolder(const SetupConfig& config, bool uninstalling, bool* removedOurs)
{
    bool removed = false;
    const wchar_t* dir = config.InstallPath;
    wchar_t parent[MAX_PATH];
    if (!IsRemovableInstallFolder(dir) || !ParentOf(dir, parent))
        return true;
    // Before anything there is read: in a Program Files folder that others
    // may change, what looks like an ended run's folder may be a plant.
    if (!OnlySystemMayChangeFolder(parent))
    {
        LogLine({L"Recovery: nothing is read or removed in ", parent,
                 L": others than the system may change that folder."});
        return true;
    }

    Found found = Survey(dir, parent, uninstalling);
    Recovery action = DecideRecovery(found.state);
    bool ok = true;
    // What is held goes at the restart, as in the ended run.
    SetupOutcome outcome = {};
    switch (action)
    {
    case Recovery::Nothing:
        break;
    case Recovery::Describe:
        LogLine({L"Recovery: an ended run was building a release: the installed one is described again."});
        ok = DescribeInstalled(dir);
        break;
    case Recovery::FinishSwap:
        LogLine({L"Recovery: an ended run had put its release in place: finishing it."});
        {
            SetupConfig release;
            ok = ExamineInstallFolder(dir, &release) == ReleaseState::Whole &&
                 FinishReleaseInPlace(found.earlier, EarlierReleaseOf(found), release, outcome);
        }
        break;
    case Recovery::MoveStagingIn:
        LogLine({L"Recovery: an ended run was swapping releases: moving the new one in and finishing it."});
        ok = (!PathExists(dir) || RemoveEmptyTree(dir)) && MoveFolder(found.staging, dir) &&
             FinishReleaseInPlace(found.earlier, EarlierReleaseOf(found), found.stagingConfig, outcome);
        break;
    case Recovery::PutEarlierBack:
        LogLine({L"Recovery: an ended run was putting the earlier release back: finishing that."});
        if (found.state.earlierStandIn)
        {
            RemoveOutsideEntries(found.earlierConfig);
            ok = DiscardReleaseFolder(found.earlier, outcome.restartNeeded);
        }
        else
        {
            // A cut release goes back as it was, with the user's data: the
            // run that follows upgrades it or removes it.
            ok = (!PathExists(dir) || RemoveEmptyTree(dir)) && MoveFolder(found.earlier, dir) &&
                 (!found.state.earlierWhole || DescribeInstalled(dir));
        }
        break;
    case Recovery::FinishMoveAside:
        LogLine({L"Recovery: an ended uninstall left its setup program in ", dir, L": it joins ", found.removal,
                 L", which goes."});
        {
            wchar_t mark[MAX_PATH];
            wchar_t moved[MAX_PATH];
            wchar_t uninstall[MAX_PATH];
            wchar_t target[MAX_PATH];
            ok = Compose(mark, {dir, L"\\", kLayoutMark}) && Compose(uninstall, {found.removal, L"\\Uninstall"}) &&
                 Compose(target, {found.removal, L"\\", kLayoutMark}) &&
                 (CreateDirectoryW(uninstall, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
                 FreeNameBeside(target, L"stranded", moved) &&
                 RetriedWhileInUse([&] { return MoveFileExW(mark, moved, MOVEFILE_WRITE_THROUGH) != FALSE; }) &&
                 RemoveEmptyTree(dir);
        }
        break;
    case Recovery::ResumeInstall:
        LogLine({L"Recovery: an ended run had built a whole release: putting it in place."});
        ok = PutReleaseInPlace(found.staging, nullptr, found.stagingConfig, outcome);
        break;
    case Recovery::LeaveAlone:
        LogLine({L"Recovery: what an ended run left beside ", dir, L" is left alone: that folder is not ours."});
        return false;
    case Recovery::CannotTell:
        LogLine({L"Recovery: FAILED: a setup file that other software holds open cannot be read now; nothing was "
                 L"changed. Close that program and run setup again."});
        return false;
    }
    if (ok)
        RemoveLeftovers(dir, parent, removed);
    if (removedOurs != nullptr)
        *removedOurs = removed;
    if (action != Recovery::Nothing || !ok)
        LogLine({ok ? L"Recovery: done" : L"Recovery: FAILED"});
    return ok;
}

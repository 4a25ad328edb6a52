#include "engine/recovery.h"

#include <wchar.h>

#include "config/compose.h"
#include "engine/files.h"
#include "engine/install.h"
#include "engine/setup_log.h"
#include "engine/staged_release.h"
#include "engine/tagged_names.h"
#include "engine/tree.h"
#include "engine/uninstall.h"

namespace {

// The release folders found beside the install folder, for it.
struct Found
{
    Leftovers state = {};
    wchar_t staging[MAX_PATH] = L"";
    wchar_t earlier[MAX_PATH] = L"";
};

// Reads what lies beside installPath. Removes on the way what is left only
// to be removed: cut builds, and folders an uninstall or an install moved
// aside for removal (what is held goes at the restart, as when they were
// moved). A second whole build or earlier release, which no run makes, is
// removed too.
Found Survey(const wchar_t* installPath, const wchar_t* parent)
{
    Found found;
    found.state.folderExists = PathExists(installPath);
    found.state.installed = HoldsInstallation(installPath);
    ForEachEntry(parent, [&](const wchar_t* child, DWORD attributes) {
        const wchar_t* name = child != nullptr ? wcsrchr(child, L'\\') + 1 : L"";
        if (child == nullptr || !IsPlainFolder(attributes) || !IsAnyTagged(name) ||
            !IsReleaseFor(child, installPath))
            return true;
        bool whole = IsWholeRelease(child);
        if (IsTagged(name, Tag::Staging) && whole && found.staging[0] == L'\0' && Compose(found.staging, {child}))
        {
            found.state.wholeStaging = true;
        }
        else if (IsTagged(name, Tag::Earlier) && found.earlier[0] == L'\0' && Compose(found.earlier, {child}))
        {
            found.state.earlier = true;
            found.state.earlierWhole = whole;
        }
        else
        {
            found.state.partial |= IsTagged(name, Tag::Staging);
            LogLine({L"Removing what an ended run left: ", child});
            RemoveReleaseFolder(child, true);
            // An ended uninstall's script beside it, once the folder is gone,
            // has nothing left to do.
            wchar_t script[MAX_PATH];
            if (IsTagged(name, Tag::Removal) && !PathExists(child) && Compose(script, {child, L".bat"}))
                DeleteFileW(script);
        }
        return true;
    });
    return found;
}

SetupConfig ConfigOf(const wchar_t* folder, const wchar_t* installPath)
{
    SetupConfig config = {};
    IsReleaseFor(folder, installPath, &config);
    return config;
}

bool DescribeInstalled(const wchar_t* installPath)
{
    return DescribeRelease(ConfigOf(installPath, installPath));
}

}  // namespace

Recovery DecideRecovery(const Leftovers& found)
{
    if (found.earlier)
    {
        if (found.installed)
            return Recovery::FinishSwap;
        if (found.folderExists)
            return Recovery::LeaveAlone;
        return found.wholeStaging ? Recovery::MoveStagingIn : Recovery::PutEarlierBack;
    }
    if (found.wholeStaging)
        return found.installed || !found.folderExists ? Recovery::ResumeInstall : Recovery::LeaveAlone;
    if (found.partial && found.installed)
        return Recovery::Describe;
    return Recovery::Nothing;
}

bool RecoverInstallFolder(const SetupConfig& config)
{
    const wchar_t* dir = config.InstallPath;
    wchar_t parent[MAX_PATH];
    const wchar_t* name = wcsrchr(dir, L'\\');
    if (dir[0] == L'\0' || name == nullptr || !IsRemovableInstallFolder(dir) || !Compose(parent, {dir}))
        return true;
    parent[name - dir] = L'\0';

    Found found = Survey(dir, parent);
    Recovery action = DecideRecovery(found.state);
    bool ok = true;
    bool restartNeeded = false;   // what is held goes at the restart, as in the ended run
    PackageCheck outcome = {};
    switch (action)
    {
    case Recovery::Nothing:
        return true;
    case Recovery::Describe:
        LogLine({L"An ended run was building a release: the installed one is described again."});
        ok = DescribeInstalled(dir);
        break;
    case Recovery::FinishSwap:
        LogLine({L"An ended run had put its release in place: finishing it."});
        ok = DescribeInstalled(dir);
        DiscardReleaseFolder(found.earlier, restartNeeded);
        break;
    case Recovery::MoveStagingIn:
        LogLine({L"An ended run was swapping releases: moving the new one in and finishing it."});
        ok = MoveFolder(found.staging, dir) && DescribeInstalled(dir);
        if (ok)
            DiscardReleaseFolder(found.earlier, restartNeeded);
        break;
    case Recovery::PutEarlierBack:
        LogLine({L"An ended run was putting the earlier release back: finishing that."});
        if (found.state.earlierWhole)
            ok = MoveFolder(found.earlier, dir) && DescribeInstalled(dir);
        else
        {
            RemoveOutsideEntries(ConfigOf(found.earlier, dir));
            DiscardReleaseFolder(found.earlier, restartNeeded);
        }
        break;
    case Recovery::ResumeInstall:
        LogLine({L"An ended run had built a whole release: putting it in place."});
        ok = PutReleaseInPlace(found.staging, nullptr, ConfigOf(found.staging, dir), outcome);
        break;
    case Recovery::LeaveAlone:
        LogLine({L"What an ended run left beside ", dir, L" is left alone: that folder is not ours."});
        return false;
    }
    LogLine({ok ? L"Recovery: done" : L"Recovery: FAILED"});
    return ok;
}

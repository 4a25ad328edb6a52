#include "engine/release/move_aside.h"

#include <wchar.h>

#include "engine/filesystem/files.h"
#include "engine/filesystem/path_links.h"
#include "engine/release/layout.h"
#include "engine/release/release_folder.h"
#include "engine/report/setup_log.h"
#include "engine/release/tagged_names.h"
#include "engine/filesystem/tree.h"

void LeaveFolder(const wchar_t* path)
{
    wchar_t current[MAX_PATH];
    wchar_t system[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    if (length == 0 || length >= MAX_PATH || (!SamePathText(current, path) && !LiesIn(current, path)))
        return;
    UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    if (systemLength > 0 && systemLength < MAX_PATH)
        SetCurrentDirectoryW(system);
}

bool MoveInstallFolderAside(const wchar_t* installPath, wchar_t (&aside)[MAX_PATH])
{
    aside[0] = L'\0';
    if (!IsRemovableInstallFolder(installPath) || !IsOurs(ExamineInstallFolder(installPath)))
        return false;
    LeaveFolder(installPath);
    if (MoveToTaggedName(installPath, Tag::Removal, aside))
    {
        LogLine({L"Moved aside for removal: ", installPath, L" to ", aside, L" (the whole folder)"});
        return true;
    }
    // The folder cannot move as a whole (a program runs from it, a file in
    // it is open): its entries move one by one. The aside folder tells whose
    // it is (a copy of the identity) before the first entry moves, and the
    // install folder's own identity leaves last: at every instant each of
    // the two is a release of ours for the install folder, whole or cut,
    // which a later run finishes removing. When anything stays, everything
    // moves back.
    wchar_t parent[MAX_PATH];
    wchar_t uninstall[MAX_PATH];
    wchar_t uninstallAside[MAX_PATH];
    wchar_t identity[MAX_PATH];
    wchar_t identityAside[MAX_PATH];
    if (!ParentOf(installPath, parent) || !Compose(uninstall, {installPath, L"\\Uninstall"}) ||
        !Compose(identity, {installPath, L"\\", kLayoutIdentity}))
        return false;
    if (!CreateTaggedFolder(parent, Tag::Removal, aside))
        return false;
    DWORD error = ERROR_SUCCESS;
    if (!Compose(uninstallAside, {aside, L"\\Uninstall"}) || !Compose(identityAside, {aside, L"\\", kLayoutIdentity}) ||
        !CreateDirectoryW(uninstallAside, nullptr) || !CopyFlushed(identity, identityAside, error))
    {
        DeleteFileW(identityAside);
        RemoveEmptyTree(aside);
        aside[0] = L'\0';
        return false;
    }
    bool moved = MoveEntries(installPath, aside, L"Uninstall") &&
                 MoveEntries(uninstall, uninstallAside, L"setup.ini") &&
                 MoveFileExW(identity, identityAside, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (moved)
    {
        RemoveDirectoryW(uninstall);
        // The empty folder may still be the current folder of a program that
        // is just ending (the console host of a service tool outlives the
        // tool for a moment): it is given ten seconds. An empty folder left
        // for good would be an answer of "removed" with the folder there.
        moved = RetriedFor(100, [&] { return RemoveDirectoryW(installPath) || !PathExists(installPath); });
        if (moved)
        {
            LogLine({L"Moved aside for removal: ", installPath, L" to ", aside,
                     L" (entry by entry: the folder itself could not be renamed)"});
            return true;
        }
    }
    // Back, the identity first, so that the installation is whole again
    // before the rest returns. Nothing is deleted but the identity's copy:
    // what cannot move back (a file of that name made meanwhile) stays where
    // it is, in a folder that no longer names the install folder, which no
    // run removes.
    if ((CreateDirectoryW(uninstall, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) && !PathExists(identity))
        MoveFileExW(identityAside, identity, MOVEFILE_WRITE_THROUGH);
    MoveEntries(uninstallAside, uninstall, L"setup.ini");
    MoveEntries(aside, installPath, L"Uninstall");
    if (PathExists(identity))
        DeleteFileW(identityAside);
    if (!RemoveEmptyTree(aside))
        LogLine({L"What could not move back into the install folder stays in ", aside});
    aside[0] = L'\0';
    return false;
}

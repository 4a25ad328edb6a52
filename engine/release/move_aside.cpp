#include "engine/release/move_aside.h"

#include <wchar.h>

#include "engine/filesystem/files.h"
#include "engine/filesystem/path_links.h"
#include "engine/release/release_folder.h"
#include "engine/run/setup_log.h"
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
    if (!IsRemovableInstallFolder(installPath) || ExamineInstallFolder(installPath) != ReleaseState::Whole)
        return false;
    LeaveFolder(installPath);
    if (MoveToTaggedName(installPath, Tag::Removal, aside))
        return true;
    // The folder cannot move as a whole (a program runs from it, a file in
    // it is open): its entries move one by one, the Uninstall folder with the
    // mark last. When anything stays, everything moves back: an install
    // folder without its mark would be no installation of ours any more, and
    // no later uninstall could finish the work.
    wchar_t parent[MAX_PATH];
    wchar_t uninstall[MAX_PATH];
    wchar_t uninstallAside[MAX_PATH];
    if (!ParentOf(installPath, parent) || !Compose(uninstall, {installPath, L"\\Uninstall"}))
        return false;
    if (!CreateTaggedFolder(parent, Tag::Removal, aside))
        return false;
    if (!Compose(uninstallAside, {aside, L"\\Uninstall"}))
    {
        RemoveDirectoryW(aside);
        aside[0] = L'\0';
        return false;
    }
    bool moved = MoveEntries(installPath, aside, L"Uninstall") &&
                 (MoveFileExW(uninstall, uninstallAside, 0) ||
                  (CreateDirectoryW(uninstallAside, nullptr) && MoveEntries(uninstall, uninstallAside, L"setup.exe") &&
                   MoveEntries(uninstall, uninstallAside, nullptr)));
    if (moved)
    {
        RemoveDirectoryW(uninstall);
        // The empty folder may still be the current folder of a program that
        // is just ending (the console host of a service tool outlives the
        // tool for a moment): it is given ten seconds. An empty folder left
        // for good would be an answer of "removed" with the folder there.
        moved = RetriedFor(100, [&] { return RemoveDirectoryW(installPath) || !PathExists(installPath); });
        if (moved)
            return true;
    }
    // Back, the Uninstall folder first, so that the installation is whole
    // again before the rest returns. Nothing is deleted: what cannot move
    // back (a file of that name made meanwhile) stays where it is, without
    // the identity that would make it a folder of ours to remove.
    if (PathExists(uninstallAside) && !MoveFileExW(uninstallAside, uninstall, 0) &&
        (CreateDirectoryW(uninstall, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
        MoveEntries(uninstallAside, uninstall, nullptr))
        RemoveDirectoryW(uninstallAside);
    MoveEntries(aside, installPath, nullptr);
    if (!RemoveEmptyTree(aside))
        LogLine({L"What could not move back into the install folder stays in ", aside});
    aside[0] = L'\0';
    return false;
}

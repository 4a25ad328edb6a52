#include "engine/move_aside.h"

#include <wchar.h>

#include "engine/files.h"
#include "engine/tagged_names.h"
#include "engine/tree.h"

void LeaveFolder(const wchar_t* path)
{
    wchar_t current[MAX_PATH];
    wchar_t system[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    size_t pathLength = wcslen(path);
    if (length == 0 || length >= MAX_PATH || _wcsnicmp(current, path, pathLength) != 0 ||
        (current[pathLength] != L'\0' && current[pathLength] != L'\\'))
        return;
    UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    if (systemLength > 0 && systemLength < MAX_PATH)
        SetCurrentDirectoryW(system);
}

bool MoveInstallFolderAside(const wchar_t* installPath, wchar_t (&aside)[MAX_PATH])
{
    aside[0] = L'\0';
    if (!IsRemovableInstallFolder(installPath) || !HoldsInstallation(installPath))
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
    const wchar_t* name = wcsrchr(installPath, L'\\');
    if (!Compose(parent, {installPath}) || !Compose(uninstall, {installPath, L"\\Uninstall"}))
        return false;
    parent[name - installPath] = L'\0';
    if (!CreateTaggedFolder(parent, Tag::Removal, aside))
        return false;
    bool moved = MoveEntries(installPath, aside, L"Uninstall") && Compose(uninstallAside, {aside, L"\\Uninstall"}) &&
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
        for (int wait = 0; wait < 100 && !RemoveDirectoryW(installPath) && PathExists(installPath); ++wait)
            Sleep(100);
        moved = !PathExists(installPath);
        if (moved)
            return true;
    }
    MoveEntries(aside, installPath, nullptr);
    RemoveTree(aside, false);
    aside[0] = L'\0';
    return false;
}

// The uninstall's first step: the install folder moves aside to a fresh
// "~rm..." name beside it. From then on nothing names the install folder,
// so an install made right after the uninstall is never touched, whatever
// runs later (the removal script, the deletions left to the restart).
#pragma once

#include <windows.h>

// Takes this process's current folder out of path: a folder that is some
// process's current folder can be neither moved nor removed.
void LeaveFolder(const wchar_t* path);

// Moves an installation of ours (a removable install folder that holds its
// identity, with or without its mark; not a link) aside to a fresh "~rm..."
// folder beside it: as a whole when it can, otherwise entry by entry (a
// running program can be renamed where its folder cannot), the aside folder
// given a copy of the identity first and the install folder's identity
// moved last. aside gets the moved-aside folder, or stays empty when nothing
// was moved. True when nothing is left at installPath, not even the empty
// folder. When an entry cannot be moved (a file another program holds
// without sharing its deletion), everything moves back and the result is
// false: the installation stays as it was, for a later uninstall.
bool MoveInstallFolderAside(const wchar_t* installPath, wchar_t (&aside)[MAX_PATH]);

// Who may change a folder. Setup acts only in folders that are the system's
// to change: the Program Files folder that it installs into, and the install
// folder whose service tool runs as SYSTEM (whoever else may write there
// could replace what runs with the system's rights).
#pragma once

#include <windows.h>

// True when descriptor lets nobody but the system change the folder or
// what is made in it: its owner (who may always rewrite its entries) and
// every allowed entry that grants a right to write, add files or folders,
// delete, delete children, or change the entries or the owner (on the
// folder itself or inherited by what is made in it) name LocalSystem,
// Administrators, TrustedInstaller, or someone who already holds the
// system: the owner of the system's Windows folder, or whom windowsFolder
// (that folder's descriptor; may be null) lets write to it itself. CREATOR
// OWNER counts as the system: it stands for whoever makes something in the
// folder, which is setup. A descriptor without a DACL (everyone may do
// everything), or with an entry whose trustee cannot be told, is refused.
bool OnlySystemMayChange(PSECURITY_DESCRIPTOR descriptor, PSECURITY_DESCRIPTOR windowsFolder);

// True when folder exists as a folder and OnlySystemMayChange holds for its
// descriptor. A volume that keeps no rights (FAT) has nothing to tell: the
// folder is taken, as the platform gives no one else a say.
bool OnlySystemMayChangeFolder(const wchar_t* folder);

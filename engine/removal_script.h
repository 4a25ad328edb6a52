// The removal of the install folder that outlives the uninstaller. The
// uninstall first moves the folder aside to a fresh name of its own beside
// it; from then on nothing names the install folder any more, so a later
// install into it is never touched. What the running uninstaller still holds
// of the moved-aside folder goes after it has ended: a hidden batch script
// beside that folder removes it, or, when something else holds a file of it
// or no script can run, the next restart does.
#pragma once

#include <windows.h>

#include "config/setup_config.h"

constexpr size_t kScriptChars = 4096;   // the whole script text

// True for an install folder the script may name: an absolute path on a
// drive, whose last element is a plain name and whose parent is a Program
// Files folder of the install folder rule.
bool IsRemovableInstallFolder(const wchar_t* installPath);

// True for a folder name that MoveInstallFolderAside makes: "~rm" and eight
// hexadecimal digits, in any letter case. No package may install under one.
bool IsAsideFolderName(const wchar_t* name);

// The script's place for a moved-aside folder: the folder's path with
// ".bat", beside it in the Program Files folder, where only administrators
// may create files. False when it does not fit.
bool ComposeScriptPath(const wchar_t* folder, wchar_t (&out)[MAX_PATH]);

// Composes the script that removes folder (a moved-aside folder) and then
// itself, encoded in codePage (the command interpreter reads batch files in
// the OEM code page), into bytes. The programs it runs are named in full
// from systemFolder. Every line names exactly folder, the script or a program
// of the system folder, whatever their names hold (% is doubled). Refuses
// (false, size 0) a folder that is not removable, a character with no exact
// form in codePage, or a script that does not fit.
bool ComposeRemovalScript(const wchar_t* folder, const wchar_t* systemFolder, UINT codePage,
                          char (&bytes)[2 * kScriptChars], size_t& size);

// The folder named by its own short (8.3) name under its long parent; false
// when it has none that fits.
bool ShortInstallFolder(const wchar_t* installPath, wchar_t (&out)[MAX_PATH]);

// Deletes what it can of folder and everything below it now, and schedules
// the rest (files before their folders) for deletion at the next restart.
// Links are removed, never followed. False when something could be neither
// deleted nor scheduled.
bool RemoveAtRestart(const wchar_t* folder);

// Moves an installation of ours (a removable install folder that holds the
// mark, not a link) aside to a fresh "~rm..." folder beside it: as a whole
// when it can, otherwise entry by entry (a running program can be renamed
// where its folder cannot). aside gets the moved-aside folder, or stays
// empty when nothing was moved. True when nothing but empty folders is left
// at installPath; an entry that cannot be moved (a file another program
// holds without sharing its deletion) stays where it is and makes it false:
// nothing may ever name the install folder for later.
bool MoveInstallFolderAside(const wchar_t* installPath, wchar_t (&aside)[MAX_PATH]);

// What became of a moved-aside folder.
enum class RemovalHandOver
{
    Removed,   // gone now
    Script,    // the rest is the uninstaller's own: the script removes it after the uninstaller has ended
    Restart,   // the rest waits for the next restart
    Failed,    // something is left that nothing will remove
};

// Removes a moved-aside folder: what can go goes now. What is left in its
// Uninstall folder (the running uninstaller) is handed to a script written
// anew beside it (a unique name, created new with a protected security
// descriptor) and started hidden from the drive's root, without waiting.
// Anything left elsewhere is held by another program: the whole rest then
// goes at the next restart, as it does when no script can be written or
// started. Refuses (Failed, nothing done) a folder that is not of that form.
RemovalHandOver HandOverRemoval(const wchar_t* aside);

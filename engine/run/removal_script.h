// The removal of a moved-aside install folder (engine/release/move_aside.h) that
// outlives the uninstaller. What the running uninstaller still holds of it
// goes after it has ended: a hidden batch script beside that folder removes
// it, or, when something else holds a file of it or no script can run, the
// next restart does.
#pragma once

#include <windows.h>

#include "config/setup_config.h"
#include "engine/report/outcome.h"

constexpr size_t kScriptChars = 4096;   // the whole script text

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

// What became of a moved-aside folder.
enum class RemovalHandOver
{
    Removed,   // gone now
    Script,    // the rest is the uninstaller's own: the script removes it after the uninstaller has ended
    Restart,   // the rest waits for the next restart
    Failed,    // something is left that nothing will remove
};

// The path this process's own program has in aside, when it was started from
// installPath and moved aside with it (decided from GetModuleFileNameW, not
// from what the folder holds); false, out empty, otherwise.
bool OwnProgramIn(const wchar_t* installPath, const wchar_t* aside, wchar_t (&out)[MAX_PATH]);

// Removes a moved-aside folder: what can go goes now. When all that is left
// is ownProgram (the running uninstaller, see OwnProgramIn; may be null or
// empty), a script written anew beside the folder (a unique name, created
// new with a protected security descriptor) and started hidden from the
// drive's root removes it after this program has ended, and the restart
// removes the folder as a backstop. Anything another program holds makes
// the whole rest go at the next restart, as it does when no script can be
// written or started. Refuses (Failed, nothing done) a folder that is not of
// that form.
RemovalHandOver HandOverRemoval(const wchar_t* aside, const wchar_t* ownProgram);

// The hand-over's part of an uninstall's outcome: a folder that something is
// left in for good makes the removal not done (FolderInUse, with aside);
// one whose rest waits for the restart makes the restart complete it.
// Returns whether the removal is done.
bool WithHandOver(bool complete, RemovalHandOver handOver, const wchar_t* aside, SetupOutcome& outcome);

// The uninstall's last step, once everything else has gone: hands over
// aside, the folder the uninstall of installPath moved aside (nothing when
// empty), with this program's own file in it, logs what became of it and
// returns WithHandOver's answer.
bool FinishRemoval(const wchar_t* installPath, const wchar_t* aside, bool complete, SetupOutcome& outcome);

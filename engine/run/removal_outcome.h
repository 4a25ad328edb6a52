// What the uninstall wizard can tell the user before it closes. The moved-
// aside folder is handed over in the exit step, after the wizard has gone
// and freed its language library; whether that hand-over will wait for the
// restart is known earlier, from what is left once everything else has gone.
#pragma once

// Deletes now what can go of aside (the folder the uninstall of installPath
// moved aside), but this program's own file and the language libraries
// beside it, when it runs from that installation (the wizard still shows
// its texts). Links are removed, never followed. True when anything else is
// left: another program holds it, and the rest of the folder goes at the
// next restart.
bool RemovalWaitsForRestart(const wchar_t* aside, const wchar_t* installPath);

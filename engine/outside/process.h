// Starting programs and asking the running application to close.
#pragma once

#include <windows.h>

// Composes "\"program\" arguments" (or the quoted program alone when
// arguments is null or empty) into out. The quotes keep Windows from running
// C:\Program.exe for a path with blanks. Refuses (false, out empty) a program
// path that holds a quote or ends with a backslash, or a result that does
// not fit.
bool ComposeCommandLineInto(wchar_t* out, size_t capacity, const wchar_t* program, const wchar_t* arguments);

template <size_t N>
inline bool ComposeCommandLine(wchar_t (&out)[N], const wchar_t* program, const wchar_t* arguments)
{
    return ComposeCommandLineInto(out, N, program, arguments);
}

// Starts commandLine as a new process at normal priority, shown or hidden,
// without waiting, with workingFolder as its current folder (the install
// folder: never setup's own current folder, typically a download folder, in
// which the program would then look for its libraries). The program gets the
// system's default error mode, not the one of the silent install. Returns
// whether the process was created; an empty working folder starts nothing.
// commandLine is writable, as CreateProcessW wants.
bool LaunchProcess(wchar_t* commandLine, const wchar_t* workingFolder, bool show);

// How the installed application is started: never with setup's own token,
// which is an administrator's (elevated, or another account than the
// signed-in user's through over-the-shoulder elevation, or SYSTEM), unless
// setup's user is the signed-in user and the platform offers nothing else.
enum class LaunchWay
{
    AsShellUser,   // with the token of the desktop's shell in setup's session: the signed-in user
    Directly,      // setup's own token: setup's user is the shell's, and the platform starts with no other (NT 5)
    NotStarted,    // no signed-in user to start it for, or none it may be started as
};

// What the way is decided on, as the platform gave it.
struct LaunchFacts
{
    bool shellFound;      // the shell's process is open, and its window is still that process's
    PSID shellUser;       // the account of the shell's token (null: unknown)
    DWORD shellSession;   // the session of the shell's token
    PSID ownUser;         // setup's own account
    DWORD ownSession;     // setup's own session
    bool tokenLaunch;     // the platform starts a program with another process's token
};

// The way: the shell's user, in setup's session, and no service account
// (the system, LocalService, NetworkService: no person's desktop).
LaunchWay ChooseLaunchWay(const LaunchFacts& facts);

// Starts the installed application (commandLine, in workingFolder) as the
// signed-in user, by ChooseLaunchWay for this process. Logged. Returns
// whether its process was created.
bool LaunchAsSignedInUser(wchar_t* commandLine, const wchar_t* workingFolder);

// Starts commandLine as LaunchProcess does and waits for it to end, at most
// timeoutMs. True when it ended in time; exitCode is then what it answered.
// A process still running at the bound is left to run; one still running
// when setup is ended hard ends with it.
bool RunProcessAndWait(wchar_t* commandLine, const wchar_t* workingFolder, bool show, DWORD timeoutMs,
                       DWORD& exitCode);

// Asks every program running from folder (its program file lies there or
// below) to close: each of its top-level windows, shown or hidden, gets
// WM_CLOSE, and its process is waited for, ten seconds at most for all. A
// program without a window (a service process) is not asked. A program
// that does not end is never ended by force. Each program asked is logged,
// with whether it closed. True when every program asked has ended;
// otherwise stillRunning names the first that has not.
bool CloseProgramsRunningFrom(const wchar_t* folder, wchar_t (&stillRunning)[MAX_PATH]);

// Ends the programs still running from a release folder that is being
// removed: those whose program file lies in folder and, when formerFolder is
// given, those started before movedAt from a file of formerFolder, where the
// release lay until then, that folder still holds (a program keeps the path
// it was started from after its folder moved; a later program of that path
// runs the release now there, and a file carried out of folder is not its).
// Each is logged; each is waited for, at most five seconds. Returns how
// many were ended. Needs the platform's image names (NT 6 and later):
// elsewhere ends nothing.
int EndProgramsRunningFrom(const wchar_t* folder, const wchar_t* formerFolder, FILETIME movedAt);

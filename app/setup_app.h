// The application object: start-up, run modes and the exit step.
#pragma once

#include "app/exit_codes.h"
#include "app/instance_guard.h"
#include "config/setup_config.h"
#include "framework/winapp.h"

// The usage text of "/?": the switches and the exit codes.
extern const wchar_t kUsageText[];

// The names of the single-instance mutex: the machine-wide one, and the one
// earlier releases hold in their session.
extern const wchar_t kInstanceMutexName[];
extern const wchar_t kEarlierInstanceMutexName[];

// The switches of the command line: "delpkg" (uninstall), "s" (silent),
// "quiet" (windowless), "log=<file>" (the setup log), "?" or "help" (the
// usage box) and "norestart" (understood; setup never restarts the machine
// itself), ignoring case; a leading "/" or "-" is taken off before. Any
// other word is kept as unknown: a mistyped switch must not run a mode the
// caller did not ask for.
class CSetupCommandLineInfo : public CCommandLineInfo
{
public:
    CSetupCommandLineInfo() = default;
    ~CSetupCommandLineInfo() override = default;
    void ParseParam(const wchar_t* pszParam, BOOL bFlag, BOOL bLast) override;

    int m_bDelPkg = 0;
    int m_bSilent = 0;
    int m_bQuiet = 0;
    int m_bHelp = 0;
    int m_bLog = 0;                       // "log=" was given
    wchar_t m_szLogFile[MAX_PATH] = L"";  // its file; empty when it does not fit
    int m_bElevated = 0;                  // "elevated": started by setup through the elevation prompt
    int m_bUnknown = 0;                   // a word that is no switch was given
    wchar_t m_szUnknown[MAX_PATH] = L"";  // the first such word; empty when it does not fit
};

enum class RunMode { InstallWizard, UninstallWizard, SilentInstall, SilentUninstall };

// "delpkg" wins over "s": with it the uninstall wizard runs. "quiet" makes
// either sequence windowless: with "delpkg" the silent uninstall, without it
// the silent install.
RunMode ChooseRunMode(const CSetupCommandLineInfo& info);

class CSetupApp : public CWinApp
{
public:
    CSetupApp() = default;
    ~CSetupApp() override = default;

    // The run, as a sequence of steps. Each step that ends the run sets the
    // exit code and answers false. Always FALSE: no message loop runs.
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    // "/?": the usage box, and nothing else (answers false).
    bool AnswersHelp(const CSetupCommandLineInfo& info);
    // Where setup runs from and what its setup.ini says; the platform flags.
    void ReadWhereItRuns();
    // The log of "log=", then its first lines.
    bool OpensLog(const CSetupCommandLineInfo& info);
    // A word that is no switch ends the run before anything is changed.
    bool KnowsEverySwitch(const CSetupCommandLineInfo& info);
    // The folder of setup.exe is known; the windowless runs show no system
    // box; the product and its install folder are logged.
    bool KnowsItsPackage();
    // The record of the package this program carries, read and logged.
    bool ReadsItsRecord();
    // Administrator rights, asked for once by the wizard on NT 6.x.
    bool MayChange(const CSetupCommandLineInfo& info);
    // What an ended run left beside the install folder is finished or undone.
    bool RecoversEndedRun();
    // The modes' own sequences; each returns the exit code.
    int RunSilently();
    int RunWizard();

    // The single-instance guard; false (with 1618, said where an
    // administrator reads it) when another setup of ours holds it.
    bool TakesInstanceGuard(const CSetupCommandLineInfo& info);
    // What the guard met that the log should tell.
    void LogGuard();
    // Starts this program again with the same arguments through the
    // platform's elevation prompt (the guard and the log let go first) and
    // waits for it: true, with its exit code, when it ran; false when the
    // prompt was refused or could not be shown.
    bool RunElevated(int& exitCode);
    // Tells the person that administrator rights are needed, in the
    // language library's words (English without one).
    void ShowNeedsAdministrator(const wchar_t* modulePath);

    InstanceGuard m_guard;
    GuardOutcome m_guardOutcome = GuardOutcome::Unguarded;
    RunMode m_mode = RunMode::InstallWizard;
    int m_bUninstall = 0;
    wchar_t m_modulePath[MAX_PATH] = L"";   // setup.exe, lower-cased for the names built from it
    wchar_t m_moduleDir[MAX_PATH] = L"";    // its folder, as the platform writes it, with a final backslash
    SetupConfig m_config = {};              // its setup.ini, read once at the start
    wchar_t m_uninstallAside[MAX_PATH] = L"";   // the folder the wizard's uninstall moved aside
    bool m_finishedEndedRun = false;           // the recovery removed what an ended run of ours left
};

// The application object: start-up, run modes and the exit step.
#pragma once

#include "config/setup_config.h"
#include "framework/winapp.h"

// Process exit codes that deployment tools know.
constexpr int kExitComplete = 0;
constexpr int kExitInstallFailure = 1603;    // ERROR_INSTALL_FAILURE
constexpr int kExitNothingInstalled = 1605;  // ERROR_UNKNOWN_PRODUCT
constexpr int kExitAlreadyRunning = 1618;    // ERROR_INSTALL_ALREADY_RUNNING
constexpr int kExitLogNotOpened = 1622;      // ERROR_INSTALL_LOG_FAILURE
constexpr int kExitInvalidSwitch = 1639;     // ERROR_INVALID_COMMAND_LINE
constexpr int kExitRestartRequired = 3010;   // ERROR_SUCCESS_REBOOT_REQUIRED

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

    BOOL InitInstance() override;   // always FALSE: no message loop runs
    int ExitInstance() override;

private:
    // Holds both names of the single-instance guard; false (holding
    // neither) when another setup holds one.
    bool TakeInstanceGuard();
    void ReleaseInstanceGuard();
    // Starts this program again with the same arguments through the
    // platform's elevation prompt (the guard and the log let go first) and
    // waits for it: true, with its exit code, when it ran; false when the
    // prompt was refused or could not be shown.
    bool RunElevated(int& exitCode);
    // Tells the person that administrator rights are needed, in the
    // language library's words (English without one).
    void ShowNeedsAdministrator(const wchar_t* modulePath);

    HANDLE m_hMutex = nullptr;           // Global\Strandvue
    HANDLE m_hEarlierMutex = nullptr;    // Strandvue, as earlier releases name it
    SetupConfig m_config = {};
    int m_bUninstall = 0;
};

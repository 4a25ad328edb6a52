#include "app/setup_app.h"

#include <shellapi.h>

#include "app/instance_guard.h"
#include "app/language_library.h"
#include "app/platform_probes.h"
#include "app/silent_uninstall.h"
#include "config/compose.h"
#include "config/platform_flags.h"
#include "engine/filesystem/path_links.h"
#include "engine/outside/compatibility.h"
#include "engine/run/install.h"
#include "engine/report/notices.h"
#include "engine/release/package_record.h"
#include "engine/run/recovery.h"
#include "engine/release/tagged_names.h"
#include "engine/run/removal_script.h"
#include "engine/filesystem/log_file.h"
#include "engine/report/setup_log.h"
#include "res/english_texts.h"
#include "res/version.h"
#include "res/resource.h"
#include "wizard/setup_dlg.h"

// In the global namespace: one setup on the machine, whatever the session
// (a user's wizard in session 1, a repair as SYSTEM in session 0). NT 5.0
// and later take the prefix with or without terminal services. The plain
// name is the one every earlier release holds (in its session's
// namespace): a setup of any release sees this one, and this one sees it.
const wchar_t kInstanceMutexName[] = L"Global\\Strandvue";
const wchar_t kEarlierInstanceMutexName[] = L"Strandvue";

const wchar_t kUsageText[] =
    L"setup.exe [s | quiet] [delpkg] [log=<file>] [norestart]\n"
    L"\n"
    L"(none)\tinstall with the wizard\n"
    L"s or quiet\tinstall without any window (the silent install)\n"
    L"delpkg\tuninstall with the removal wizard\n"
    L"delpkg quiet\tuninstall without any window (the silent uninstall)\n"
    L"log=<file>\tappend a log of this run to <file> (UTF-8)\n"
    L"norestart\taccepted; setup never restarts the computer itself\n"
    L"/? or help\tshow this text\n"
    L"\n"
    L"Switches take any letter case, with or without a leading / or -.\n"
    L"Any other word ends the run with 1639 before anything is changed.\n"
    L"\n"
    L"Exit codes of every mode:\n"
    L"0\tdone\n"
    L"3010\tdone; a restart completes it\n"
    L"1605\tuninstall: nothing of the product to remove (done)\n"
    L"1618\tanother setup is running: try again later\n"
    L"1603\tnot done: an install left the earlier release (or nothing) as it was; an uninstall left something "
    L"of the product (the log says what)\n"
    L"1622\tthe log file cannot be used there; nothing was changed\n"
    L"1639\tan unknown switch; nothing was changed";

namespace {

// Switches compare without regard to the case of ASCII letters only,
// whatever the locale.
wchar_t LowerAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

// True when text begins with prefix, ignoring the case of ASCII letters.
bool StartsWithAsciiNoCase(const wchar_t* text, const wchar_t* prefix)
{
    for (; *prefix != L'\0'; ++text, ++prefix)
    {
        if (LowerAscii(*text) != LowerAscii(*prefix))
            return false;
    }
    return true;
}

bool EqualsAsciiNoCase(const wchar_t* a, const wchar_t* b)
{
    return StartsWithAsciiNoCase(a, b) && a[wcslen(b)] == L'\0';
}

// The first lines of a log: who runs, on what, in which languages.
void LogStartUp()
{
    wchar_t number[8][16];
    LogLine({L"Setup " SETUP_PRODUCT_NAME " " SETUP_VERSION_TEXT " started: ", GetCommandLineW()});
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)))
        LogLine({L"Windows ", Decimal(version.dwMajorVersion, number[0]), L".",
                 Decimal(version.dwMinorVersion, number[1]), L" build ", Decimal(version.dwBuildNumber, number[2]),
                 version.szCSDVersion[0] != L'\0' ? L" " : L"", version.szCSDVersion,
                 IsRunningUnderWow64() ? L", 64-bit (setup runs under WOW64)" : L", 32-bit"});
    LogLine({L"Languages: system ", Decimal(GetSystemDefaultLangID(), number[3]), L", user ",
             Decimal(GetUserDefaultLangID(), number[4]), L", system UI ",
             Decimal(GetSystemDefaultUILanguage(), number[5]), L", user UI ",
             Decimal(GetUserDefaultUILanguage(), number[6])});
}

// Why the wizard did not run, and what runs without a window instead.
void LogWizardNotShown(bool uninstall, const wchar_t* reason)
{
    LogLine({L"The wizard cannot show its window: ", reason, L". Nothing was done; without a window run ",
             uninstall ? L"setup.exe delpkg quiet." : L"setup.exe s."});
}

bool IsWindowless(RunMode mode)
{
    return mode == RunMode::SilentInstall || mode == RunMode::SilentUninstall;
}

const wchar_t* RunModeName(RunMode mode)
{
    switch (mode)
    {
    case RunMode::InstallWizard: return L"install wizard";
    case RunMode::UninstallWizard: return L"uninstall wizard";
    case RunMode::SilentInstall: return L"silent install";
    case RunMode::SilentUninstall: return L"silent uninstall";
    }
    return L"";
}

// The arguments of a command line: what follows the program's name
// (quoted or not) and the blanks after it.
const wchar_t* ArgumentsOf(const wchar_t* commandLine)
{
    const wchar_t* at = commandLine;
    if (*at == L'"')
    {
        at = wcschr(at + 1, L'"');
        at = at != nullptr ? at + 1 : commandLine + wcslen(commandLine);
    }
    else
    {
        while (*at != L'\0' && *at != L' ' && *at != L'\t')
            ++at;
    }
    while (*at == L' ' || *at == L'\t')
        ++at;
    return at;
}

// The run the elevation prompt started is an administrator's, maybe of
// another account: it never signs in to a host that the run before it
// named. The path is judged by its text, before anything touches it.
bool MayOpenLog(const wchar_t* logFile, bool elevated)
{
    wchar_t fullPath[MAX_PATH];
    return !elevated || (FullPathOf(logFile, fullPath) && !LiesOnAnotherHost(fullPath));
}

void LowerAsciiInPlace(wchar_t* text)
{
    for (; *text != L'\0'; ++text)
    {
        if (*text >= L'A' && *text <= L'Z')
            *text += L'a' - L'A';
    }
}

}  // namespace

void CSetupCommandLineInfo::ParseParam(const wchar_t* pszParam, BOOL, BOOL)
{
    // The framework's own meanings of arguments (files, printing) do not apply.
    if (EqualsAsciiNoCase(pszParam, L"delpkg"))
        m_bDelPkg = 1;
    else if (EqualsAsciiNoCase(pszParam, L"s"))
        m_bSilent = 1;
    else if (EqualsAsciiNoCase(pszParam, L"quiet"))
        m_bQuiet = 1;
    else if (EqualsAsciiNoCase(pszParam, L"?") || EqualsAsciiNoCase(pszParam, L"help"))
        m_bHelp = 1;
    else if (StartsWithAsciiNoCase(pszParam, L"log="))
    {
        // A path that does not fit is not cut: the log is then not opened.
        m_bLog = 1;
        Compose(m_szLogFile, {pszParam + 4});
    }
    else if (EqualsAsciiNoCase(pszParam, L"elevated"))
    {
        // Added by setup itself to the run it starts through the elevation
        // prompt: that run never asks again.
        m_bElevated = 1;
    }
    else if (EqualsAsciiNoCase(pszParam, L"norestart"))
    {
        // Deployment tools pass it by habit; setup never restarts the
        // machine itself, so it changes nothing.
    }
    else if (pszParam[0] != L'\0' && !m_bUnknown)
    {
        m_bUnknown = 1;
        Compose(m_szUnknown, {pszParam});
    }
}

RunMode ChooseRunMode(const CSetupCommandLineInfo& info)
{
    if (info.m_bDelPkg)
        return info.m_bQuiet ? RunMode::SilentUninstall : RunMode::UninstallWizard;
    if (info.m_bSilent || info.m_bQuiet)
        return RunMode::SilentInstall;
    return RunMode::InstallWizard;
}

BOOL CSetupApp::InitInstance()
{
    // Before anything is written: a run without the rights must fail where
    // it is, never write into a user's VirtualStore.
    TurnOffVirtualization();

    // The switches come first: "/?" asks only for the usage box, and the log
    // must be open before anything happens that it should tell.
    CSetupCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    m_mode = ChooseRunMode(cmdInfo);
    m_bUninstall = (m_mode == RunMode::UninstallWizard || m_mode == RunMode::SilentUninstall) ? 1 : 0;
    if (!AnswersHelp(cmdInfo))
        return FALSE;
    ReadWhereItRuns();
    if (!TakesInstanceGuard(cmdInfo))
        return FALSE;
    if (OpensLog(cmdInfo) && KnowsEverySwitch(cmdInfo) && KnowsItsPackage() && ReadsItsRecord() &&
        MayChange(cmdInfo) &&
        RecoversEndedRun())
        m_nExitCode = IsWindowless(m_mode) ? RunSilently() : RunWizard();
    return FALSE;
}

// The steps are inline: each runs once, from InitInstance, which the
// compiler makes one body again.
inline bool CSetupApp::AnswersHelp(const CSetupCommandLineInfo& info)
{
    if (!info.m_bHelp)
        return true;
    // Asked for explicitly, so shown even with the silent switches.
    MessageBoxW(nullptr, kUsageText, L"" SETUP_PRODUCT_NAME " Setup", MB_OK | MB_ICONINFORMATION);
    m_nExitCode = kExitComplete;
    return false;
}

inline void CSetupApp::ReadWhereItRuns()
{
    // The folder keeps the platform's letter case; the path is lower-cased
    // for the names built from it. A path that does not fit is not used.
    DWORD length = GetModuleFileNameW(nullptr, m_modulePath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        m_modulePath[0] = L'\0';
    GetFolderOfPath(m_modulePath, m_moduleDir);
    LowerAsciiInPlace(m_modulePath);
    g_bIsWow64 = IsRunningUnderWow64();
    g_bIsNT6 = IsWindowsNT6();
    // Read once, here, and passed on: every step of the run acts on this
    // configuration. It is read before the log opens: a log in the install
    // folder would go with the release it tells of (and, held open, keep
    // that folder from moving), so it is refused before it is created.
    if (m_moduleDir[0] != L'\0')
        ReadSetupConfig(m_moduleDir, g_bIsWow64 != 0, m_config);
}

inline bool CSetupApp::TakesInstanceGuard(const CSetupCommandLineInfo& info)
{
    m_guardOutcome = m_guard.Take(kInstanceMutexName, kEarlierInstanceMutexName);
    if (m_guardOutcome != GuardOutcome::Running)
        return true;
    // A second instance changes nothing and says why, in the event log and
    // in its own log, never in the running setup's: a file another process
    // writes to now (the running setup's log, maybe this very file) is not
    // this run's to add to.
    ReportAlreadyRunningToEventLog();
    if (info.m_bLog && MayOpenLog(info.m_szLogFile, info.m_bElevated != 0) &&
        OpenSetupLog(info.m_szLogFile, m_config.InstallPath, LogSharing::Alone))
    {
        LogStartUp();
        LogLine({L"Run mode: ", RunModeName(m_mode)});
        LogLine({kAlreadyRunningText});
    }
    m_nExitCode = kExitAlreadyRunning;
    return false;
}

inline void CSetupApp::LogGuard()
{
    if (m_guard.PassedOver()[0] != L'\0')
        LogLine({L"Guard names made by accounts that may not change the machine, passed over (no setup of ours "
                 L"holds them): ", m_guard.PassedOver()});
    if (m_guardOutcome == GuardOutcome::Unguarded)
        LogLine({L"Every name of the guard was taken by such accounts: this run goes on without one."});
}

inline bool CSetupApp::OpensLog(const CSetupCommandLineInfo& info)
{
    if (info.m_bLog && (!MayOpenLog(info.m_szLogFile, info.m_bElevated != 0) ||
                        !OpenSetupLog(info.m_szLogFile, m_config.InstallPath)))
    {
        m_nExitCode = kExitLogNotOpened;
        return false;
    }
    LogStartUp();
    LogLine({L"Run mode: ", RunModeName(m_mode)});
    if (IsSetupLogNew())
        ExplainTaggedFolders();
    LogGuard();
    return true;
}

inline bool CSetupApp::KnowsEverySwitch(const CSetupCommandLineInfo& info)
{
    if (!info.m_bUnknown)
        return true;
    // Before every change: a mistyped switch is no request to run some other
    // mode. A windowless run shows nothing; a person gets the usage box.
    const wchar_t* word = info.m_szUnknown[0] != L'\0' ? info.m_szUnknown : L"(too long to show)";
    LogLine({L"Unknown switch \"", word, L"\": nothing is done (setup.exe /? lists the switches)."});
    wchar_t text[2048];
    if (!IsWindowless(m_mode) && Compose(text, {L"Unknown switch \"", word, L"\".\n\n", kUsageText}))
        MessageBoxW(nullptr, text, L"" SETUP_PRODUCT_NAME " Setup", MB_OK | MB_ICONWARNING);
    m_nExitCode = kExitInvalidSwitch;
    return false;
}

inline bool CSetupApp::KnowsItsPackage()
{
    if (m_moduleDir[0] == L'\0')
    {
        // Without its own folder every source path would be relative to
        // whatever folder is current: do nothing rather than guess.
        LogLine({L"The folder of setup.exe cannot be told: nothing is done."});
        m_nExitCode = kExitInstallFailure;
        return false;
    }
    // The windowless runs show no window of any kind, the system's own boxes
    // included (a drive without its disk, a file that cannot be opened), and
    // no failure message.
    if (IsWindowless(m_mode))
    {
        SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        SetFailureMessagesShown(false);
    }
    // NT 6.x then does not ask whether this program installed correctly.
    if (g_bIsNT6 && m_modulePath[0] != L'\0')
        WriteCompatibilityMarker(m_modulePath);
    LogLine({L"Product: ", m_config.AppName, L" version ", m_config.Version, L", publisher ", m_config.CompanyName,
             L" (setup.ini beside setup.exe)"});
    LogLine({L"Package folder: ", m_moduleDir});
    LogLine({L"Install folder: ", m_config.InstallPath[0] != L'\0' ? m_config.InstallPath
                                                                   : L"(none: setup.ini names no usable folder)"});
    return true;
}

inline bool CSetupApp::ReadsItsRecord()
{
    // Read from this program's own image, before anything is copied: the
    // install checks the package against it (engine/release/package_record.h).
    if (!m_bUninstall)
        LogPackageRecord();
    return true;
}

inline bool CSetupApp::MayChange(const CSetupCommandLineInfo& info)
{
    // Setup changes the machine only with the rights to: checked before the
    // first change. The wizard on NT 6.x asks once for them, through the
    // platform's elevation prompt; everything else says they are needed.
    if (MayChangeMachine())
        return true;
    LogLine({L"This process may not change the machine (the Administrators group is not enabled in its "
             L"token): administrator rights are needed. Nothing was done."});
    m_nExitCode = kExitInstallFailure;
    if (IsWindowless(m_mode))
        return false;
    if (g_bIsNT6 && !info.m_bElevated && info.m_bLog && !MayOpenLog(info.m_szLogFile, true))
    {
        const wchar_t text[] = L"The log lies on another computer, where the run with administrator rights would "
                               L"sign in with its own account. Nothing was done: name a log on this computer.";
        LogLine({text});
        ShowFailureMessage(text);
        m_nExitCode = kExitLogNotOpened;
        return false;
    }
    if (g_bIsNT6 && !info.m_bElevated && RunElevated(m_nExitCode))
        return false;
    ShowNeedsAdministrator(m_modulePath);
    return false;
}

inline bool CSetupApp::RecoversEndedRun()
{
    // Under the instance guard, before the sequence: what an ended run left
    // beside the install folder is finished or undone, so that this run
    // starts from one whole release (or none) described outside. One that
    // could not finish (a setup file held open by another program, a folder
    // of other software beside ours) ends the run: going on would act on a
    // state nobody has told.
    if (RecoverInstallFolder(m_config, m_bUninstall != 0, &m_finishedEndedRun))
        return true;
    ShowFailureMessage(L"Setup could not finish what an earlier run left beside the install folder. "
                       L"Close the programs that use it and run setup again.");
    m_nExitCode = kExitInstallFailure;
    return false;
}

inline int CSetupApp::RunSilently()
{
    SetupOutcome outcome;
    const bool complete = m_bUninstall ? RunSilentUninstall(m_config, outcome)
                                       : RunSilentInstall(m_moduleDir, m_config, outcome);
    // What an ended uninstall left was the last of the product: its removal
    // is finished now, which is no "nothing to remove".
    if (m_bUninstall && !complete && outcome.reason == FailureReason::NothingInstalled && m_finishedEndedRun)
    {
        LogLine({L"The removal an ended uninstall began is finished: nothing else of the product was left."});
        return kExitComplete;
    }
    return ExitCodeOf(complete, outcome);
}

inline int CSetupApp::RunWizard()
{
    // A wizard nobody can see (a deployment tool's service session) would
    // wait for ever; one that cannot make its window would end at once as
    // if the user had cancelled. Either way the run did not do what it was
    // asked: it says why and fails.
    const bool uninstall = m_bUninstall != 0;
    if (!HasUserDesktop())
    {
        LogWizardNotShown(uninstall, L"this process has no user's desktop (a service's session or window station)");
        return kExitInstallFailure;
    }
    // Every text of the wizard comes from this library. Without one the
    // wizard cannot run: the program says so in its own English text and
    // the run ends as a failure, not as if the user had cancelled.
    g_hLanguageLib = LoadLanguageLibrary(m_modulePath);
    if (g_hLanguageLib == nullptr)
    {
        wchar_t text[1024];
        if (LoadStringW(GetModuleHandleW(nullptr), IDS_NO_LANGUAGE_LIBRARY, text, 1024) > 0)
        {
            LogLine({text});
            ShowFailureMessage(text);
        }
        return kExitInstallFailure;
    }
    CSetupDlg dlg(m_moduleDir, m_config, m_bUninstall, nullptr);
    m_pMainWnd = &dlg;
    INT_PTR result = dlg.DoModal();
    m_pMainWnd = nullptr;
    if (dlg.CreateFailed())
    {
        wchar_t code[16];
        wchar_t reason[256];
        if (!Compose(reason, {L"the window could not be made (error ", Decimal(dlg.CreateError(), code),
                              L"): no desktop to show it on, such as a session without a display"}))
            reason[0] = L'\0';
        LogWizardNotShown(uninstall, reason);
        return kExitInstallFailure;
    }
    // The exit step hands over what the uninstall moved aside, once the
    // wizard has gone and freed its language library.
    Compose(m_uninstallAside, {dlg.UninstallAside()});
    // Only a complete install starts the application: after a refusal the
    // install folder may hold another program of that name. What was
    // installed starts, not what the package folder says now.
    if (result == IDOK && dlg.LaunchRequested() && !uninstall && dlg.InstallCompleted())
        LaunchInstalledApp(m_config);
    // The wizard has told the person what happened: Finish and Cancel end
    // the run alike.
    return kExitComplete;
}

bool CSetupApp::RunElevated(int& exitCode)
{
    // The same program with the same arguments, and the mark that keeps the
    // elevated run from asking again.
    wchar_t program[MAX_PATH];
    wchar_t arguments[2048];
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !Compose(arguments, {ArgumentsOf(GetCommandLineW()), L" elevated"}))
        return false;
    LogLine({L"Asking for administrator rights: the wizard starts again through the elevation prompt."});
    // The elevated run takes the guard and the log itself.
    CloseSetupLog();
    m_guard.Release();
    SHELLEXECUTEINFOW run = {};
    run.cbSize = sizeof(run);
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    run.lpVerb = L"runas";
    run.lpFile = program;
    run.lpParameters = arguments;
    run.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&run) || run.hProcess == nullptr)
        return false;   // refused: the wizard says why it cannot go on
    DWORD code = kExitInstallFailure;
    WaitForSingleObject(run.hProcess, INFINITE);
    GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hProcess);
    exitCode = static_cast<int>(code);
    return true;
}

void CSetupApp::ShowNeedsAdministrator(const wchar_t* modulePath)
{
    wchar_t text[1024] = L"";
    if (g_hLanguageLib == nullptr)
        g_hLanguageLib = LoadLanguageLibrary(modulePath);
    if (g_hLanguageLib == nullptr || LoadStringW(g_hLanguageLib, IDS_NEEDS_ADMINISTRATOR, text, 1024) <= 0)
        Compose(text, {L"" TEXT_NEEDS_ADMINISTRATOR});
    MessageBoxW(nullptr, text, L"" SETUP_PRODUCT_NAME " Setup", MB_OK | MB_ICONWARNING);
}

int CSetupApp::ExitInstance()
{
    m_guard.Release();
    // Freed before the uninstall step, whose script removes the file.
    if (g_hLanguageLib != nullptr)
    {
        FreeLibrary(g_hLanguageLib);
        g_hLanguageLib = nullptr;
    }
    // The wizard's uninstall moved the install folder aside; what this
    // program still holds of it goes once it has ended. Only that folder is
    // named: an install made since the move is never touched. After Cancel
    // nothing was moved and nothing is removed. (The silent uninstall hands
    // its folder over itself, to report the outcome.)
    if (m_bUninstall && m_uninstallAside[0] != L'\0')
    {
        SetupOutcome ignored = {};   // the wizard has told the person already
        FinishRemoval(m_config.InstallPath, m_uninstallAside, true, ignored);
    }
    wchar_t code[16];
    LogLine({L"Exit code: ", Decimal(static_cast<unsigned long>(m_nExitCode), code)});
    CloseSetupLog();
    return CWinApp::ExitInstance();
}

#include "engine/outside/process.h"

#include <string.h>
#include <tlhelp32.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/owned.h"
#include "engine/filesystem/path_links.h"
#include "engine/outside/service_tool.h"
#include "engine/report/setup_log.h"

namespace {
constexpr UINT kCloseAnswerMs = 5000;   // how long a window may take to handle WM_CLOSE
constexpr DWORD kAppEndMs = 10000;      // the most an application may take to end after it
constexpr DWORD kEndedProgramMs = 5000; // time for an ended program to be gone
constexpr DWORD kUnknownSession = 0xFFFFFFFF;

// A job whose programs end when setup ends (its handle closes with setup): a
// setup ended hard (a deployment agent's time-out, the task manager) must
// not leave a program of its own changing the service while the next run
// does the same. Programs are taken once started, never started suspended:
// a setup ended before resuming one would leave it suspended for good,
// holding its folder. Where no job can be had (an older system whose setup
// already runs in one), they run on their own.
class ProgramsEndingWithSetup
{
public:
    ProgramsEndingWithSetup() : m_job(CreateJobObjectW(nullptr, nullptr))
    {
        if (m_job != nullptr && !Limit(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE))
            Drop();
    }
    ~ProgramsEndingWithSetup() { Drop(); }
    ProgramsEndingWithSetup(const ProgramsEndingWithSetup&) = delete;
    ProgramsEndingWithSetup& operator=(const ProgramsEndingWithSetup&) = delete;

    void Take(HANDLE process)
    {
        if (m_job != nullptr && !AssignProcessToJobObject(m_job, process))
            Drop();
    }

    // Its programs outlive the job.
    void LetRun()
    {
        if (m_job != nullptr)
            Limit(0);
    }

private:
    bool Limit(DWORD flags)
    {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
        memset(&limits, 0, sizeof(limits));
        limits.BasicLimitInformation.LimitFlags = flags;
        return SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) != FALSE;
    }

    void Drop()
    {
        if (m_job != nullptr)
            CloseHandle(m_job);
        m_job = nullptr;
    }

    HANDLE m_job;
};

// Creates the process; on success the caller owns process's handles.
bool CreateChild(wchar_t* commandLine, const wchar_t* workingFolder, bool show, PROCESS_INFORMATION& process)
{
    if (workingFolder == nullptr || workingFolder[0] == L'\0')
        return false;
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    memset(&process, 0, sizeof(process));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show ? SW_SHOW : SW_HIDE;
    LogLine({L"Starting ", commandLine, L" in ", workingFolder});
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE,
                        NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE, nullptr, workingFolder, &startup,
                        &process))
    {
        wchar_t error[16];
        LogLine({L"Could not start it: error ", Decimal(GetLastError(), error)});
        return false;
    }
    return true;
}

using ImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

// NT 5's kernel32 lacks it.
ImageNameFn ImageNameFunction()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? reinterpret_cast<ImageNameFn>(reinterpret_cast<void*>(
                                   GetProcAddress(kernel, "QueryFullProcessImageNameW")))
                             : nullptr;
}
}

bool ComposeCommandLineInto(wchar_t* out, size_t capacity, const wchar_t* program, const wchar_t* arguments)
{
    if (capacity > 0)
        out[0] = L'\0';
    size_t length = wcslen(program);
    if (length == 0 || wcschr(program, L'"') != nullptr || program[length - 1] == L'\\')
        return false;
    if (arguments == nullptr || arguments[0] == L'\0')
        return ComposeInto(out, capacity, {L"\"", program, L"\""});
    return ComposeInto(out, capacity, {L"\"", program, L"\" ", arguments});
}

bool LaunchProcess(wchar_t* commandLine, const wchar_t* workingFolder, bool show)
{
    PROCESS_INFORMATION process;
    if (!CreateChild(commandLine, workingFolder, show, process))
        return false;
    // Nobody waits on the process: the handles serve only as the success flag.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

namespace {

using CreateWithTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                                        LPPROCESS_INFORMATION);

// NT 5's advapi32 lacks it.
CreateWithTokenFn CreateWithTokenFunction()
{
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    if (advapi == nullptr)
        advapi = LoadLibraryW(L"advapi32.dll");
    return advapi != nullptr ? reinterpret_cast<CreateWithTokenFn>(reinterpret_cast<void*>(
                                   GetProcAddress(advapi, "CreateProcessWithTokenW")))
                             : nullptr;
}

// The account and session of token, the account copied into user.
bool AccountOf(HANDLE token, BYTE (&user)[SECURITY_MAX_SID_SIZE], DWORD& session)
{
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    return GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) &&
           CopySid(sizeof(user), user, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) &&
           GetTokenInformation(token, TokenSessionId, &session, sizeof(session), &size);
}

bool IsServiceAccount(PSID sid)
{
    for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinLocalServiceSid, WinNetworkServiceSid})
    {
        BYTE known[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(known);
        if (CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known))
            return true;
    }
    return false;
}

// The desktop's shell: its registered window, or where none is registered
// (Wine registers none) the window of the session's desktop, whose owner is
// a user's only where that user's shell draws the desktop.
HWND ShellWindow()
{
    HWND shell = GetShellWindow();
    return shell != nullptr ? shell : GetDesktopWindow();
}

// Opens the process of shell's window first, then checks that the window is
// still that process's: an id read before the open may name another
// process by then. Null when it cannot be had.
HANDLE OpenShellProcess(HWND shell)
{
    DWORD id = 0;
    if (shell == nullptr || GetWindowThreadProcessId(shell, &id) == 0)
        return nullptr;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    DWORD again = 0;
    if (process != nullptr &&
        (!IsWindow(shell) || GetWindowThreadProcessId(shell, &again) == 0 || again != id ||
         WaitForSingleObject(process, 0) != WAIT_TIMEOUT))
    {
        CloseHandle(process);
        process = nullptr;
    }
    return process;
}

}  // namespace

LaunchWay ChooseLaunchWay(const LaunchFacts& facts)
{
    if (!facts.shellFound || facts.shellUser == nullptr || facts.ownUser == nullptr ||
        facts.shellSession != facts.ownSession || IsServiceAccount(facts.shellUser))
        return LaunchWay::NotStarted;
    if (facts.tokenLaunch)
        return LaunchWay::AsShellUser;
    return EqualSid(facts.shellUser, facts.ownUser) ? LaunchWay::Directly : LaunchWay::NotStarted;
}

bool LaunchAsSignedInUser(wchar_t* commandLine, const wchar_t* workingFolder)
{
    CreateWithTokenFn createWithToken = CreateWithTokenFunction();
    OwnedHandle shellProcess(OpenShellProcess(ShellWindow()));
    OwnedHandle shellToken;
    OwnedHandle ownToken;
    BYTE shellUser[SECURITY_MAX_SID_SIZE];
    BYTE ownUser[SECURITY_MAX_SID_SIZE];
    LaunchFacts facts = {false, nullptr, 0, nullptr, 0, createWithToken != nullptr};
    if (shellProcess.Held() &&
        OpenProcessToken(shellProcess.Get(), TOKEN_DUPLICATE | TOKEN_QUERY, shellToken.Put()) &&
        AccountOf(shellToken.Get(), shellUser, facts.shellSession))
    {
        facts.shellFound = true;
        facts.shellUser = shellUser;
    }
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, ownToken.Put()) &&
        AccountOf(ownToken.Get(), ownUser, facts.ownSession))
        facts.ownUser = ownUser;
    const LaunchWay way = ChooseLaunchWay(facts);
    if (way == LaunchWay::NotStarted)
    {
        LogLine({L"The application is not started: no signed-in user's desktop shell runs in this session (a "
                 L"service's session, a service account, or another user's desktop), and setup does not start "
                 L"it with its own rights."});
        return false;
    }
    if (way == LaunchWay::Directly)
        return LaunchProcess(commandLine, workingFolder, true);
    HANDLE token = nullptr;
    if (!DuplicateTokenEx(shellToken.Get(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY |
                                                TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                          nullptr, SecurityImpersonation, TokenPrimary, &token))
    {
        LogLine({L"The application is not started: the signed-in user's account cannot be had."});
        return false;
    }
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof(process));
    LogLine({L"Starting ", commandLine, L" in ", workingFolder, L" as the signed-in user (the desktop shell's)"});
    bool started = workingFolder != nullptr && workingFolder[0] != L'\0' &&
                   createWithToken(token, 0, nullptr, commandLine, NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE,
                                   nullptr, workingFolder, &startup, &process);
    if (!started)
    {
        wchar_t code[16];
        LogLine({L"Could not start it: error ", Decimal(GetLastError(), code)});
    }
    else
    {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(token);
    return started;
}

bool RunProcessAndWait(wchar_t* commandLine, const wchar_t* workingFolder, bool show, DWORD timeoutMs,
                       DWORD& exitCode)
{
    exitCode = STILL_ACTIVE;
    PROCESS_INFORMATION process;
    ProgramsEndingWithSetup job;
    if (!CreateChild(commandLine, workingFolder, show, process))
        return false;
    job.Take(process.hProcess);
    CloseHandle(process.hThread);
    // A program that outlasts the bound is left running, not ended: it may
    // be halfway through changing the service.
    bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0 &&
                 GetExitCodeProcess(process.hProcess, &exitCode);
    if (!ended)
        job.LetRun();
    CloseHandle(process.hProcess);
    wchar_t code[16];
    LogLine({ended ? L"It ended with exit code " : L"It did not end in time", ended ? Decimal(exitCode, code) : L""});
    return ended;
}

namespace {

// The program file of a running process: the platform's image name (NT 6
// and later), or its first module (NT 5). False when it cannot be read.
bool ProgramOf(HANDLE process, DWORD processId, wchar_t (&image)[MAX_PATH])
{
    if (ImageNameFn imageName = ImageNameFunction())
    {
        DWORD length = MAX_PATH;
        return imageName(process, 0, image, &length) && length < MAX_PATH;
    }
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (modules == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32W module;
    module.dwSize = sizeof(module);
    bool read = Module32FirstW(modules, &module) && Compose(image, {module.szExePath});
    CloseHandle(modules);
    return read;
}

// Windows every program has that are no window of its own to close.
bool IsPlatformHelperWindow(HWND window)
{
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    return wcscmp(className, L"IME") == 0 || wcscmp(className, L"MSCTFIME UI") == 0 ||
           wcscmp(className, L"OleMainThreadWndClass") == 0;
}

// The top-level windows of one process.
struct WindowsOf
{
    DWORD processId;
    HWND windows[64];
    int count;
};

BOOL CALLBACK CollectWindowOf(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowsOf*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && search->count < 64 && !IsPlatformHelperWindow(window))
        search->windows[search->count++] = window;
    return TRUE;
}

// True when processId has a top-level window on this desktop, shown or
// hidden: one it can be asked through. EnumWindows lists this desktop's
// windows only.
bool HasWindowToAsk(DWORD processId)
{
    WindowsOf search = {processId, {}, 0};
    EnumWindows(CollectWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.count > 0;
}

// Asks each top-level window of processId on this desktop, shown or
// hidden, to close.
void AskWindowsToClose(DWORD processId)
{
    WindowsOf search = {processId, {}, 0};
    EnumWindows(CollectWindowOf, reinterpret_cast<LPARAM>(&search));
    for (int i = 0; i < search.count; ++i)
    {
        // A window that does not take the message in time is left: a hung
        // application must not hang setup.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(search.windows[i], WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, kCloseAnswerMs,
                            &result);
    }
}

}  // namespace

namespace {

// A program of folder that the platform started as the installation's
// service: its service manager stops it, nobody asks it to close.
bool IsServiceProgramOf(const wchar_t* image, const wchar_t* folder)
{
    const wchar_t* below = folder != nullptr && folder[0] != L'\0' ? PathBelow(image, folder) : nullptr;
    return below != nullptr && below[0] == L'\\' && SamePathText(below + 1, kServiceToolName);
}

// A program running from the folder, as the survey found it.
struct RunningProgram
{
    HANDLE process;
    DWORD id;
    DWORD session;
    wchar_t image[MAX_PATH];
};

// Logs why program cannot be asked to close.
void LogCannotAsk(const RunningProgram& program, DWORD ownSession)
{
    wchar_t id[16];
    wchar_t session[16];
    LogLine({L"Cannot be asked to close: ", program.image, L" (process ", Decimal(program.id, id), L", session ",
             program.session != kUnknownSession ? Decimal(program.session, session) : L"unknown", L"): ",
             program.session != ownSession ? L"it runs in another session"
                                           : L"it has no window on this desktop (another desktop, or no window at all)",
             L". It counts as running, and is not ended."});
}

}  // namespace

bool CloseProgramsRunningFrom(const wchar_t* folder, wchar_t (&stillRunning)[MAX_PATH])
{
    stillRunning[0] = L'\0';
    OwnedFile snapshot(folder[0] != L'\0' ? CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0) : INVALID_HANDLE_VALUE);
    if (!snapshot.Held())
        return true;
    const DWORD self = GetCurrentProcessId();
    DWORD ownSession = kUnknownSession;
    ProcessIdToSessionId(self, &ownSession);
    // First the survey: a program that cannot be asked (another session,
    // no window on this desktop) stops the run before any other is asked,
    // so that nothing of the user's is closed for a run that cannot go on.
    RunningProgram found[32];
    int count = 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more && count < 32;
         more = Process32NextW(snapshot.Get(), &entry))
    {
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0)
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID);
        if (process == nullptr)
            process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        RunningProgram& program = found[count];
        if (process == nullptr || !ProgramOf(process, entry.th32ProcessID, program.image) ||
            !LiesIn(program.image, folder) || IsServiceProgramOf(program.image, folder))
        {
            // Not of the folder, or its service (stopped by its manager).
            if (process != nullptr)
                CloseHandle(process);
            continue;
        }
        program.process = process;
        program.id = entry.th32ProcessID;
        if (!ProcessIdToSessionId(program.id, &program.session))
            program.session = kUnknownSession;
        ++count;
    }
    snapshot.Reset();
    bool allAskable = true;
    for (int i = 0; i < count; ++i)
    {
        const RunningProgram& program = found[i];
        if (program.session == ownSession && ownSession != kUnknownSession && HasWindowToAsk(program.id))
            continue;
        LogCannotAsk(program, ownSession);
        if (allAskable)
            Compose(stillRunning, {program.image});
        allAskable = false;
    }
    bool allClosed = allAskable;
    if (allAskable)
    {
        for (int i = 0; i < count; ++i)
        {
            wchar_t id[16];
            AskWindowsToClose(found[i].id);
            LogLine({L"Asked to close: ", found[i].image, L" (process ", Decimal(found[i].id, id), L")"});
        }
        // The programs have closed once their processes have ended: only
        // then are their files free.
        const DWORD start = GetTickCount();
        for (int i = 0; i < count; ++i)
        {
            const DWORD waited = GetTickCount() - start;
            const bool closed =
                WaitForSingleObject(found[i].process, waited < kAppEndMs ? kAppEndMs - waited : 0) == WAIT_OBJECT_0;
            LogLine({closed ? L"It closed: " : L"It did not close, and is not ended by force: ", found[i].image});
            if (!closed && allClosed)
                Compose(stillRunning, {found[i].image});
            allClosed &= closed;
        }
    }
    for (int i = 0; i < count; ++i)
        CloseHandle(found[i].process);
    return allClosed;
}

int EndProgramsRunningFrom(const wchar_t* folder, const wchar_t* formerFolder, FILETIME movedAt)
{
    ImageNameFn imageName = ImageNameFunction();
    OwnedFile snapshot(imageName != nullptr ? CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0) : INVALID_HANDLE_VALUE);
    if (!snapshot.Held())
        return 0;
    const DWORD self = GetCurrentProcessId();
    int ended = 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
    {
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0)
            continue;
        OwnedHandle opened(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                       entry.th32ProcessID));
        const HANDLE process = opened.Get();
        if (process == nullptr)
            continue;
        wchar_t image[MAX_PATH];
        DWORD length = MAX_PATH;
        FILETIME created, exited, kernel, user;
        wchar_t moved[MAX_PATH];
        // Only the installation's service program: every other program of
        // the folder was asked, and one that stayed stopped the run before.
        bool ours = imageName(process, 0, image, &length) && length < MAX_PATH &&
                    (IsServiceProgramOf(image, folder) ||
                     (IsServiceProgramOf(image, formerFolder) &&
                      GetProcessTimes(process, &created, &exited, &kernel, &user) &&
                      CompareFileTime(&created, &movedAt) < 0 &&
                      Compose(moved, {folder, image + wcslen(formerFolder)}) && PathExists(moved)));
        if (ours && TerminateProcess(process, ERROR_PROCESS_ABORTED))
        {
            WaitForSingleObject(process, kEndedProgramMs);
            wchar_t id[16];
            LogLine({L"Ended a program still running from a release folder being removed: ", image, L" (process ",
                     Decimal(entry.th32ProcessID, id), L")"});
            ++ended;
        }
    }
    return ended;
}

#include "engine/outside/process.h"

#include <string.h>
#include <tlhelp32.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/owned.h"
#include "engine/filesystem/path_links.h"
#include "engine/run/setup_log.h"

namespace {
constexpr UINT kCloseAnswerMs = 5000;   // how long a window may take to handle WM_CLOSE
constexpr DWORD kAppEndMs = 10000;      // the most an application may take to end after it
constexpr DWORD kEndedProgramMs = 5000; // time for an ended program to be gone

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

// True when token is the system account's.
bool IsSystemToken(HANDLE token)
{
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    BYTE system[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof(system);
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) ||
        !CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize))
        return true;   // an account that cannot be told is not taken for a user's
    return EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, system) != FALSE;
}

// A primary token of processId's account, to be closed; null when it
// cannot be had, or is the system account's (no signed-in user).
HANDLE PrimaryTokenOf(DWORD processId)
{
    OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process.Held())
        process.Reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    OwnedHandle token;
    HANDLE primary = nullptr;
    if (process.Held() && OpenProcessToken(process.Get(), TOKEN_DUPLICATE | TOKEN_QUERY, token.Put()) &&
        !IsSystemToken(token.Get()))
    {
        DuplicateTokenEx(token.Get(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                                          TOKEN_ADJUST_SESSIONID,
                         nullptr, SecurityImpersonation, TokenPrimary, &primary);
    }
    return primary;
}

}  // namespace

LaunchWay ChooseLaunchWay(HWND shell, DWORD ownSession, bool tokenLaunch)
{
    DWORD shellProcess = 0;
    DWORD shellSession = 0;
    if (shell == nullptr || !IsWindow(shell) || GetWindowThreadProcessId(shell, &shellProcess) == 0 ||
        !ProcessIdToSessionId(shellProcess, &shellSession) || shellSession != ownSession)
        return LaunchWay::NotStarted;
    return tokenLaunch ? LaunchWay::AsShellUser : LaunchWay::Directly;
}

bool LaunchAsSignedInUser(wchar_t* commandLine, const wchar_t* workingFolder)
{
    DWORD ownSession = 0;
    // The desktop's shell; where none is registered (Wine registers none),
    // the process that owns the session's desktop window, which is a user's
    // only where that user's shell draws the desktop: the system's own
    // desktop owner is refused with its account below.
    HWND shell = GetShellWindow();
    if (shell == nullptr)
        shell = GetDesktopWindow();
    CreateWithTokenFn createWithToken = CreateWithTokenFunction();
    const LaunchWay way = ProcessIdToSessionId(GetCurrentProcessId(), &ownSession)
                              ? ChooseLaunchWay(shell, ownSession, createWithToken != nullptr)
                              : LaunchWay::NotStarted;
    if (way == LaunchWay::NotStarted)
    {
        LogLine({L"The application is not started: no desktop shell runs in this session (a service's session, "
                 L"or an account without a desktop), so there is no signed-in user to start it for."});
        return false;
    }
    if (way == LaunchWay::Directly)
        return LaunchProcess(commandLine, workingFolder, true);
    DWORD shellProcess = 0;
    GetWindowThreadProcessId(shell, &shellProcess);
    HANDLE token = PrimaryTokenOf(shellProcess);
    if (token == nullptr)
    {
        LogLine({L"The application is not started: no signed-in user's account can be had in this session (a "
                 L"service's session, or the system's desktop); setup does not start it with its own rights."});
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

// Asks each top-level window of processId, shown or hidden, to close. True
// when it has one.
bool AskWindowsToClose(DWORD processId)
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
    return search.count > 0;
}

}  // namespace

bool CloseProgramsRunningFrom(const wchar_t* folder, wchar_t (&stillRunning)[MAX_PATH])
{
    stillRunning[0] = L'\0';
    OwnedFile snapshot(folder[0] != L'\0' ? CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0) : INVALID_HANDLE_VALUE);
    if (!snapshot.Held())
        return true;
    const DWORD self = GetCurrentProcessId();
    HANDLE asked[32];
    wchar_t askedImage[32][MAX_PATH];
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
        wchar_t image[MAX_PATH];
        if (process == nullptr || !ProgramOf(process, entry.th32ProcessID, image) || !LiesIn(image, folder) ||
            !AskWindowsToClose(entry.th32ProcessID))
        {
            // Not ours, or no window to ask (a service process): not asked.
            if (process != nullptr)
                CloseHandle(process);
            continue;
        }
        wchar_t id[16];
        LogLine({L"Asked to close: ", image, L" (process ", Decimal(entry.th32ProcessID, id), L")"});
        asked[count] = process;
        Compose(askedImage[count], {image});
        ++count;
    }
    snapshot.Reset();
    // The programs have closed once their processes have ended: only then
    // are their files free.
    bool allClosed = true;
    const DWORD start = GetTickCount();
    for (int i = 0; i < count; ++i)
    {
        const DWORD waited = GetTickCount() - start;
        const bool closed =
            WaitForSingleObject(asked[i], waited < kAppEndMs ? kAppEndMs - waited : 0) == WAIT_OBJECT_0;
        LogLine({closed ? L"It closed: " : L"It did not close, and is not ended by force: ", askedImage[i]});
        if (!closed && allClosed)
            Compose(stillRunning, {askedImage[i]});
        allClosed &= closed;
        CloseHandle(asked[i]);
    }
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
        bool ours = imageName(process, 0, image, &length) && length < MAX_PATH &&
                    (LiesIn(image, folder) ||
                     (LiesIn(image, formerFolder) && GetProcessTimes(process, &created, &exited, &kernel, &user) &&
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

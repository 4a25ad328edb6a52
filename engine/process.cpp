#include "engine/process.h"

#include <string.h>

#include "config/compose.h"
#include "engine/setup_log.h"

namespace {
constexpr UINT kCloseAnswerMs = 5000;   // how long a window may take to handle WM_CLOSE
constexpr DWORD kAfterCloseMs = 1000;   // time for the application to end after it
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
    if (workingFolder == nullptr || workingFolder[0] == L'\0')
        return false;
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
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
    // Nobody waits on the process: the handles serve only as the success flag.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void CloseRunningApp(const wchar_t* appName)
{
    if (appName[0] == L'\0')
        return;
    HWND window = FindWindowW(nullptr, appName);
    if (window == nullptr)
        return;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, kCloseAnswerMs, &result);
    Sleep(kAfterCloseMs);
}

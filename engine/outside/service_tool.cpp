#include "engine/outside/service_tool.h"

#include <windows.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/report/notices.h"
#include "engine/filesystem/folder_rights.h"
#include "engine/filesystem/path_links.h"
#include "engine/outside/process.h"
#include "engine/report/setup_log.h"

namespace {

// The most one run of the tool may take: a service is given this long to
// stop by the system itself, and a tool still running after it has failed.
constexpr DWORD kToolBoundMs = 120000;

bool ComposeToolCommand(const wchar_t* installDir, const wchar_t* toolSwitch, wchar_t (&commandLine)[MAX_PATH])
{
    wchar_t tool[MAX_PATH];
    return Compose(tool, {installDir, L"\\", kServiceToolName}) && ComposeCommandLine(commandLine, tool, toolSwitch);
}

// One run of the tool: its switch and what it does, in the log's words.
struct ToolStep
{
    const wchar_t* toolSwitch;
    const wchar_t* doing;   // "stopping the service"
    const wchar_t* done;    // "stopped"
};
constexpr ToolStep kStop = {L"-k", L"stopping the service", L"stopped"};
constexpr ToolStep kRemove = {L"-u", L"removing the service", L"removed"};
constexpr ToolStep kInstall = {L"-i", L"installing and starting the service", L"installed"};

// Runs the tool for step and waits for its answer: true when it ended
// within the bound and answered 0. The log says what became of the service,
// or which step failed and why (the tool's exit code when it gave one).
bool RunToolAndWait(const wchar_t* installDir, const ToolStep& step)
{
    if (installDir[0] == L'\0')
    {
        LogLine({L"Service step FAILED: ", step.doing, L" (", kServiceToolName, L" ", step.toolSwitch,
                 L"): no install folder is known"});
        return false;
    }
    // The tool changes the service, which runs as SYSTEM: it is never run
    // from a folder that others may change, whichever step asks for it
    // (install, uninstall, recovery).
    if (!OnlySystemMayChangeFolder(installDir))
    {
        LogLine({L"Service step FAILED: ", step.doing, L" (", kServiceToolName, L" ", step.toolSwitch,
                 L"): the tool is not run, others than the system may change the folder ", installDir});
        return false;
    }
    wchar_t commandLine[MAX_PATH];
    DWORD exitCode = STILL_ACTIVE;
    const bool composed = ComposeToolCommand(installDir, step.toolSwitch, commandLine);
    const bool ended = composed && RunProcessAndWait(commandLine, installDir, true, kToolBoundMs, exitCode);
    if (ended && exitCode == 0)
    {
        const bool started = &step == &kInstall && HasServiceIn(installDir, ServiceStates::Running);
        LogLine({L"The service is ", step.done, &step != &kInstall ? L"" : started ? L" and started" :
                 L", but the service manager shows none of it running", L" (", kServiceToolName, L" ",
                 step.toolSwitch, L" answered 0)."});
        return true;
    }
    wchar_t code[16];
    LogLine({L"Service step FAILED: ", step.doing, L" (", kServiceToolName, L" ", step.toolSwitch, L"): ",
             ended     ? L"the tool answered exit code "
             : composed ? L"the tool could not be started or did not end within two minutes"
                        : L"the tool's command line does not fit",
             ended ? Decimal(exitCode, code) : L"", ended ? L" (0 means done)" : L""});
    return false;
}

}  // namespace

bool StopAndRemoveServiceAndWait(const wchar_t* installDir)
{
    // Both runs are made whatever the first answered: a service that would
    // not stop may still be removed at the next start of the system.
    bool stopped = RunToolAndWait(installDir, kStop);
    if (!stopped)
        LogLine({L"Next: removing the service all the same (", kServiceToolName, L" -u): a service that would not "
                 L"stop is removed at the next start of the system."});
    bool removed = RunToolAndWait(installDir, kRemove);
    return stopped && removed;
}

bool InstallService(const wchar_t* installDir)
{
    if (RunToolAndWait(installDir, kInstall))
        return true;
    ShowFailureMessage(L"Fail to install the service!");
    return false;
}

bool HasServiceTool(const wchar_t* installDir)
{
    wchar_t tool[MAX_PATH];
    return Compose(tool, {installDir, L"\\", kServiceToolName}) && PathExists(tool);
}

namespace {

// The program of a service's command line: its first argument, quoted or not.
bool ProgramOfCommand(const wchar_t* command, wchar_t (&program)[MAX_PATH])
{
    const wchar_t* start = command[0] == L'"' ? command + 1 : command;
    const wchar_t* end = command[0] == L'"' ? wcschr(start, L'"') : wcschr(start, L' ');
    const size_t length = end != nullptr ? static_cast<size_t>(end - start) : wcslen(start);
    if (length == 0 || length >= MAX_PATH)
        return false;
    wcsncpy(program, start, length);
    program[length] = L'\0';
    return true;
}

}  // namespace

bool HasServiceIn(const wchar_t* installDir, ServiceStates states)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (manager == nullptr)
        return false;
    // Running counts a service that is starting or stopping too: it is not stopped.
    const DWORD enumState = states == ServiceStates::Running ? SERVICE_ACTIVE : SERVICE_STATE_ALL;
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, enumState, nullptr, 0, &needed, &count,
                          &resume, nullptr);
    BYTE* list = needed != 0 ? static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, needed)) : nullptr;
    bool found = false;
    resume = 0;
    if (list != nullptr && EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, enumState, list,
                                                 needed, &needed, &count, &resume, nullptr))
    {
        const auto* services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(list);
        for (DWORD i = 0; i < count && !found; ++i)
        {
            SC_HANDLE service = OpenServiceW(manager, services[i].lpServiceName, SERVICE_QUERY_CONFIG);
            DWORD size = 0;
            QueryServiceConfigW(service, nullptr, 0, &size);
            auto* config = service != nullptr && size != 0
                               ? static_cast<QUERY_SERVICE_CONFIGW*>(HeapAlloc(GetProcessHeap(), 0, size))
                               : nullptr;
            wchar_t program[MAX_PATH];
            found = config != nullptr && QueryServiceConfigW(service, config, size, &size) &&
                    config->lpBinaryPathName != nullptr && ProgramOfCommand(config->lpBinaryPathName, program) &&
                    LiesIn(program, installDir);
            if (config != nullptr)
                HeapFree(GetProcessHeap(), 0, config);
            if (service != nullptr)
                CloseServiceHandle(service);
        }
    }
    if (list != nullptr)
        HeapFree(GetProcessHeap(), 0, list);
    CloseServiceHandle(manager);
    return found;
}

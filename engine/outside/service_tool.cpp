#include "engine/outside/service_tool.h"

#include <windows.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/run/notices.h"
#include "engine/release/ownership.h"
#include "engine/filesystem/path_links.h"
#include "engine/outside/process.h"
#include "engine/run/setup_log.h"

namespace {

// The most one run of the tool may take: a service is given this long to
// stop by the system itself, and a tool still running after it has failed.
constexpr DWORD kToolBoundMs = 120000;

bool ComposeToolCommand(const wchar_t* installDir, const wchar_t* toolSwitch, wchar_t (&commandLine)[MAX_PATH])
{
    wchar_t tool[MAX_PATH];
    return Compose(tool, {installDir, L"\\", kServiceToolName}) && ComposeCommandLine(commandLine, tool, toolSwitch);
}

// Runs the tool and waits for its answer: true when it ended within the
// bound and answered 0.
bool RunToolAndWait(const wchar_t* installDir, const wchar_t* toolSwitch)
{
    // The tool changes the service, which runs as SYSTEM: it is never run
    // from a folder that others may change, whichever step asks for it
    // (install, uninstall, recovery).
    if (!OnlySystemMayChangeFolder(installDir))
    {
        LogLine({L"The service tool is not run: others may change the folder ", installDir});
        return false;
    }
    wchar_t commandLine[MAX_PATH];
    DWORD exitCode = STILL_ACTIVE;
    return ComposeToolCommand(installDir, toolSwitch, commandLine) &&
           RunProcessAndWait(commandLine, installDir, true, kToolBoundMs, exitCode) && exitCode == 0;
}

}  // namespace

bool StopAndRemoveServiceAndWait(const wchar_t* installDir)
{
    if (installDir[0] == L'\0')
        return false;
    // Both runs are made whatever the first answered: a service that would
    // not stop may still be removed at the next start of the system.
    bool stopped = RunToolAndWait(installDir, L"-k");
    bool removed = RunToolAndWait(installDir, L"-u");
    return stopped && removed;
}

bool InstallService(const wchar_t* installDir)
{
    if (installDir[0] != L'\0' && RunToolAndWait(installDir, L"-i"))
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

bool HasServiceIn(const wchar_t* installDir)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (manager == nullptr)
        return false;
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed, &count,
                          &resume, nullptr);
    BYTE* list = needed != 0 ? static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, needed)) : nullptr;
    bool found = false;
    resume = 0;
    if (list != nullptr && EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, list,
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

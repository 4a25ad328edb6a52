// The sample payload's service setup tool. Setup runs it from the install
// folder with one switch:
//   -i  registers the monitor service (this program with -service) and starts it
//   -k  stops the service
//   -u  removes the service
// Each run appends its switch, the local time and the folder it was started
// in to Zerbex.log beside itself, so the order and the pauses between runs,
// and the working folder setup gave it, can be checked.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

namespace {

// The one name that InstallAndStart, StopService, RemoveService and the dispatch table in wWinMain
// all use, so every switch reaches the same service.
const wchar_t kServiceName[] = L"StrandvueMonitor";
const wchar_t kDisplayName[] = L"Strandvue Disk Array Monitor";

// Set by ServiceMain before any status is reported; ReportStatus passes it to SetServiceStatus, so
// no report can come before registration.
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
// Shared between ServiceMain, which waits on it, and ServiceControl, which signals it on a stop
// request.
HANDLE g_stopEvent = nullptr;

// Builds the path of name in this program's own folder by replacing everything after the module
// path's last backslash; false when the module path was cut off or the result and its terminator
// would not fit.
bool OwnFolderFile(const wchar_t* name, wchar_t (&out)[MAX_PATH])
{
    DWORD length = GetModuleFileNameW(nullptr, out, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    wchar_t* slash = wcsrchr(out, L'\\');
    // slash + 1 - out counts the characters up to and including the backslash; with the name they
    // must stay below MAX_PATH to leave room for the terminator.
    if (slash == nullptr || (slash + 1 - out) + lstrlenW(name) >= MAX_PATH)
        return false;
    lstrcpyW(slash + 1, name);
    return true;
}

void AppendLog(const wchar_t* what)
{
    wchar_t path[MAX_PATH];
    if (!OwnFolderFile(L"Zerbex.log", path))
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t currentFolder[MAX_PATH] = L"";
    DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, currentFolder);
    // An unreadable or too long folder is logged as empty rather than as a cut-off name.
    if (folderLength == 0 || folderLength >= MAX_PATH)
        currentFolder[0] = L'\0';
    // UTF-8, so that any folder name reads back unchanged.
    char folder[3 * MAX_PATH] = "";
    // Three bytes per UTF-16 unit covers every character, and a surrogate pair needs only four
    // bytes for its two units.
    WideCharToMultiByte(CP_UTF8, 0, currentFolder, -1, folder, sizeof(folder), nullptr, nullptr);
    char line[96 + sizeof(folder)];
    int length = snprintf(line, sizeof(line), "%ls %02u:%02u:%02u.%03u %s\r\n", what, now.wHour, now.wMinute,
                          now.wSecond, now.wMilliseconds, folder);
    // FILE_APPEND_DATA puts every write at the end of the file, and OPEN_ALWAYS creates the log on
    // the first run.
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, length, &written, nullptr);
    CloseHandle(file);
}

void ReportStatus(DWORD state)
{
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Only a running service accepts a stop; pending and stopped reports accept no controls.
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI ServiceControl(DWORD control, DWORD, void*, void*)
{
    // Every other control is acknowledged and does nothing.
    if (control == SERVICE_CONTROL_STOP)
    {
        ReportStatus(SERVICE_STOP_PENDING);
        // Releases the wait in ServiceMain, which then reports the service stopped.
        SetEvent(g_stopEvent);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, wchar_t**)
{
    g_statusHandle = RegisterServiceCtrlHandlerExW(kServiceName, ServiceControl, nullptr);
    if (g_statusHandle == nullptr)
        return;
    // Manual reset and unsignalled at first, so the wait below lasts until the first stop request.
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ReportStatus(SERVICE_RUNNING);
    WaitForSingleObject(g_stopEvent, INFINITE);
    ReportStatus(SERVICE_STOPPED);
}

int InstallAndStart()
{
    wchar_t self[MAX_PATH];
    wchar_t binaryPath[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    // The quotes keep a path with spaces as one argument; -service makes wWinMain start the
    // dispatcher.
    swprintf(binaryPath, sizeof(binaryPath) / sizeof(binaryPath[0]), L"\"%ls\" -service", self);

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return 2;
    SC_HANDLE service = CreateServiceW(manager, kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                       binaryPath, nullptr, nullptr, nullptr, nullptr, nullptr);
    // An existing service is opened and started as it is; its registered path is left unchanged.
    if (service == nullptr && GetLastError() == ERROR_SERVICE_EXISTS)
        service = OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS);
    int result = 3;
    if (service != nullptr)
    {
        // A service already running counts as success, so a repeated -i returns 0; a failed start
        // returns 4.
        result = StartServiceW(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING ? 0 : 4;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return result;
}

int StopService()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return 2;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS);
    // No service to stop is what was asked for.
    int result = service == nullptr && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : 3;
    if (service != nullptr)
    {
        // A service that is still starting (setup ran -i a moment ago)
        // cannot take the stop yet.
        SERVICE_STATUS status = {};
        // Waits at most 50 times 100 ms, five seconds, for the start to finish.
        for (int i = 0; i < 50 && QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_START_PENDING; ++i)
            Sleep(100);
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        for (int i = 0; i < 50 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
            Sleep(100);
        // The polled state decides the result, whatever ControlService returned; when a query
        // fails, the last state read is used.
        result = status.dwCurrentState == SERVICE_STOPPED ? 0 : 4;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return result;
}

int RemoveService()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return 2;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, DELETE);
    // A service that does not exist counts as removed; any other open failure returns 3 and a
    // failed DeleteService returns 4.
    int result = service == nullptr && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : 3;
    if (service != nullptr)
    {
        result = DeleteService(service) ? 0 : 4;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without an argument the command is empty: it is still logged, and the result stays 1.
    const wchar_t* command = args != nullptr && count > 1 ? args[1] : L"";
    int result = 1;
    if (lstrcmpW(command, L"-service") == 0)
    {
        SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName), ServiceMain}, {nullptr, nullptr}};
        // Blocks while the service runs, and fails when this process was not started by the
        // service manager.
        result = StartServiceCtrlDispatcherW(table) ? 0 : 1;
    }
    else
    {
        // Logged before acting, so each entry's time marks when the run began, even for an unknown
        // switch.
        AppendLog(command);
        if (lstrcmpW(command, L"-i") == 0)
            result = InstallAndStart();
        else if (lstrcmpW(command, L"-k") == 0)
            result = StopService();
        else if (lstrcmpW(command, L"-u") == 0)
            result = RemoveService();
    }
    LocalFree(args);
    return result;
}

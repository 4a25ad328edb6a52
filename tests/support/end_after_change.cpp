// The test variant of setup.exe that ends itself hard right after its N-th
// change to the disk or the registry (N from SETUP_END_AFTER_CHANGE; no
// value: never): every crash point of a run can then be enumerated. It is
// the program's own code, linked with each platform call that changes
// something wrapped (-Wl,--wrap, tests/CMakeLists.txt); the shipped
// setup.exe has none of this. A call that failed changed nothing and is not
// counted. The service tool and the application are started by
// CreateProcessW, which counts too: the service tool changes the service.
//
// With SETUP_PIN_OWN_FOLDERS=1 it also refuses, as Windows does, to rename
// a folder that holds its own running program file (Wine renames it): the
// uninstall started from Uninstall\setup.exe then takes the path Windows
// makes it take. A refused call changes nothing and is not counted.
#include <windows.h>

#include <stdlib.h>

#include "tests/support/crash_points.h"

namespace {

void Changed()
{
    static long limit = -2;
    static long count = 0;
    if (limit == -2)
    {
        wchar_t text[16] = L"";
        DWORD length = GetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", text, 16);
        limit = length > 0 && length < 16 ? wcstol(text, nullptr, 10) : -1;
    }
    if (++count == limit)
        TerminateProcess(GetCurrentProcess(), kEndedAtCrashPoint);
}

// True when from is a folder above this program's file, which still lies
// where it was started: Windows pins such a folder while the program runs.
bool PinnedByThisProgram(LPCWSTR from)
{
    wchar_t pin[4] = L"";
    wchar_t module[MAX_PATH];
    if (GetEnvironmentVariableW(L"SETUP_PIN_OWN_FOLDERS", pin, 4) != 1 || pin[0] != L'1')
        return false;
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const size_t fromLength = lstrlenW(from);
    if (length == 0 || length >= MAX_PATH || fromLength == 0 || fromLength >= length || module[fromLength] != L'\\' ||
        GetFileAttributesW(module) == INVALID_FILE_ATTRIBUTES)
        return false;
    const wchar_t kept = module[fromLength];
    module[fromLength] = L'\0';
    const bool above = lstrcmpiW(module, from) == 0;
    module[fromLength] = kept;
    return above;
}

template <typename Result>
Result Counted(Result result, bool changed)
{
    if (changed)
        Changed();
    return result;
}

}  // namespace

extern "C" {

BOOL WINAPI __real_CreateDirectoryW(LPCWSTR, LPSECURITY_ATTRIBUTES);
BOOL WINAPI __real_RemoveDirectoryW(LPCWSTR);
BOOL WINAPI __real_DeleteFileW(LPCWSTR);
BOOL WINAPI __real_MoveFileExW(LPCWSTR, LPCWSTR, DWORD);
BOOL WINAPI __real_CopyFileW(LPCWSTR, LPCWSTR, BOOL);
BOOL WINAPI __real_SetFileAttributesW(LPCWSTR, DWORD);
BOOL WINAPI __real_CreateProcessW(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                  LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
LSTATUS WINAPI __real_RegSetValueExW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
LSTATUS WINAPI __real_RegDeleteKeyW(HKEY, LPCWSTR);
LSTATUS WINAPI __real_RegDeleteValueW(HKEY, LPCWSTR);
LSTATUS WINAPI __real_RegCreateKeyExW(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                                      LPDWORD);

BOOL WINAPI __wrap_CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    BOOL done = __real_CreateDirectoryW(path, security);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_RemoveDirectoryW(LPCWSTR path)
{
    BOOL done = __real_RemoveDirectoryW(path);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_DeleteFileW(LPCWSTR path)
{
    BOOL done = __real_DeleteFileW(path);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (from != nullptr && PinnedByThisProgram(from))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    BOOL done = __real_MoveFileExW(from, to, flags);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    BOOL done = __real_CopyFileW(from, to, failIfExists);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_SetFileAttributesW(LPCWSTR path, DWORD attributes)
{
    BOOL done = __real_SetFileAttributesW(path, attributes);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                                  LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                                  LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information)
{
    BOOL done = __real_CreateProcessW(application, commandLine, process, thread, inherit, flags, environment, folder,
                                      startup, information);
    return Counted(done, done != FALSE);
}

LSTATUS WINAPI __wrap_RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size)
{
    LSTATUS status = __real_RegSetValueExW(key, name, reserved, type, data, size);
    return Counted(status, status == ERROR_SUCCESS);
}

LSTATUS WINAPI __wrap_RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    LSTATUS status = __real_RegDeleteKeyW(key, subKey);
    return Counted(status, status == ERROR_SUCCESS);
}

LSTATUS WINAPI __wrap_RegDeleteValueW(HKEY key, LPCWSTR name)
{
    LSTATUS status = __real_RegDeleteValueW(key, name);
    return Counted(status, status == ERROR_SUCCESS);
}

LSTATUS WINAPI __wrap_RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                                      REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    DWORD local = 0;
    LPDWORD made = disposition != nullptr ? disposition : &local;
    LSTATUS status =
        __real_RegCreateKeyExW(key, subKey, reserved, className, options, access, security, result, made);
    return Counted(status, status == ERROR_SUCCESS && *made == REG_CREATED_NEW_KEY);
}

}  // extern "C"

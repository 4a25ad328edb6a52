// The test variant of setup.exe that ends itself hard right after its N-th
// change to the disk or the registry (N from SETUP_END_AFTER_CHANGE; no
// value: never): every crash point of a run can then be enumerated. It is
// the program's own code, linked with each call that changes something
// wrapped (-Wl,--wrap; the calls are listed in
// tests/support/platform_calls.txt, and the build refuses a setup.exe that
// imports a call that list does not name). The shipped setup.exe has none
// of this. A call that failed changed nothing and is not counted, nor is a
// call that succeeded without a change (a file opened that was there, no
// byte written). The service tool and the application are started by
// CreateProcessW, which counts too: the service tool changes the service.
// The run's log is no part of what a run leaves: a write to a file opened
// for appending only (the log's way, and no other file's) is not counted.
//
// Before its N-th change (N from SETUP_SWAP_BEFORE_CHANGE) it swaps a folder
// of the install folder for a link (tests/support/swap_before_change.cpp):
// every race point of a run can be enumerated too.
//
// With SETUP_PIN_OWN_FOLDERS=1 it also refuses, as Windows does, to rename
// a folder that holds its own running program file (Wine renames it): the
// uninstall started from Uninstall\setup.exe then takes the path Windows
// makes it take. A refused call changes nothing and is not counted.
#include <windows.h>

#include <objidl.h>
#include <shellapi.h>
#include <stdlib.h>

#include "tests/support/crash_points.h"
#include "tests/support/swap_before_change.h"

namespace {

long g_changes = 0;

// A positive number from the environment, or -1.
long Limit(const wchar_t* name)
{
    wchar_t text[16] = L"";
    DWORD length = GetEnvironmentVariableW(name, text, 16);
    return length > 0 && length < 16 ? wcstol(text, nullptr, 10) : -1;
}

// Called before each call that may change something: the swap comes before
// the first such call after the change before it. The last error is kept.
void BeforeChange()
{
    static const long swapAt = Limit(L"SETUP_SWAP_BEFORE_CHANGE");
    if (swapAt > 0 && g_changes + 1 == swapAt)
    {
        const DWORD error = GetLastError();
        SwapFolderForLink();
        SetLastError(error);
    }
}

void Changed()
{
    static const long limit = Limit(L"SETUP_END_AFTER_CHANGE");
    if (++g_changes == limit)
        TerminateProcess(GetCurrentProcess(), kEndedAtCrashPoint);
}

// The handles of files opened for appending only: the log's.
HANDLE g_appendOnly[8];

void NoteAppendOnly(HANDLE file, DWORD access)
{
    const DWORD writes = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA;
    if (file == INVALID_HANDLE_VALUE || (access & writes) != 0 || (access & FILE_APPEND_DATA) == 0)
        return;
    for (HANDLE& slot : g_appendOnly)
    {
        if (slot == nullptr || slot == file)
        {
            slot = file;
            return;
        }
    }
}

bool IsAppendOnly(HANDLE file)
{
    for (HANDLE slot : g_appendOnly)
    {
        if (slot == file)
            return true;
    }
    return false;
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

// Counts a change, the call's last error kept for its caller.
template <typename Result>
Result Counted(Result result, bool changed)
{
    if (changed)
    {
        const DWORD error = GetLastError();
        Changed();
        SetLastError(error);
    }
    return result;
}

// What the native calls pass and answer; winternl.h's declarations would
// be imports the linker cannot wrap.
using Status = LONG;
struct IoStatus
{
    union
    {
        Status status;
        void* pointer;
    };
    ULONG_PTR information;
};
constexpr ULONG_PTR kFileSuperseded = 0, kFileCreated = 2, kFileOverwritten = 3;
constexpr ULONG kFileBasicInformation = 4, kFileRenameInformation = 10, kFileLinkInformation = 11,
                kFileDispositionInformation = 13, kFileAllocationInformation = 19, kFileEndOfFileInformation = 20,
                kFileDispositionInformationEx = 64, kFileRenameInformationEx = 65;

// Whether a successful NtSetInformationFile of that class changed the file
// or its name: a disposition counts when it marks the file for deletion.
bool ChangesFile(ULONG infoClass, const void* info, ULONG length)
{
    switch (infoClass)
    {
    case kFileBasicInformation:
    case kFileRenameInformation:
    case kFileRenameInformationEx:
    case kFileLinkInformation:
    case kFileAllocationInformation:
    case kFileEndOfFileInformation:
        return true;
    case kFileDispositionInformation:
        return length >= 1 && *static_cast<const BOOLEAN*>(info) != FALSE;
    case kFileDispositionInformationEx:
        return length >= 4 && (*static_cast<const ULONG*>(info) & 1) != 0;   // FILE_DISPOSITION_DELETE
    default:
        return false;
    }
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
HANDLE WINAPI __real_CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
BOOL WINAPI __real_WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
HRESULT __real_SaveLinkFile(IPersistFile*, const wchar_t*);
Status WINAPI __real_NtCreateFile(HANDLE*, ACCESS_MASK, void*, IoStatus*, LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG,
                                  void*, ULONG);
Status WINAPI __real_NtSetInformationFile(HANDLE, IoStatus*, void*, ULONG, ULONG);
BOOL WINAPI __real_SetFileInformationByHandle(HANDLE, int, void*, DWORD);
BOOL WINAPI __real_ShellExecuteExW(SHELLEXECUTEINFOW*);
HINSTANCE WINAPI __real_ShellExecuteW(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

BOOL WINAPI __wrap_CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    BeforeChange();
    BOOL done = __real_CreateDirectoryW(path, security);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_RemoveDirectoryW(LPCWSTR path)
{
    BeforeChange();
    BOOL done = __real_RemoveDirectoryW(path);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_DeleteFileW(LPCWSTR path)
{
    BeforeChange();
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
    BeforeChange();
    BOOL done = __real_MoveFileExW(from, to, flags);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    BeforeChange();
    BOOL done = __real_CopyFileW(from, to, failIfExists);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_SetFileAttributesW(LPCWSTR path, DWORD attributes)
{
    BeforeChange();
    BOOL done = __real_SetFileAttributesW(path, attributes);
    return Counted(done, done != FALSE);
}

BOOL WINAPI __wrap_CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                                  LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                                  LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information)
{
    BeforeChange();
    BOOL done = __real_CreateProcessW(application, commandLine, process, thread, inherit, flags, environment, folder,
                                      startup, information);
    return Counted(done, done != FALSE);
}

LSTATUS WINAPI __wrap_RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size)
{
    BeforeChange();
    LSTATUS status = __real_RegSetValueExW(key, name, reserved, type, data, size);
    return Counted(status, status == ERROR_SUCCESS);
}

LSTATUS WINAPI __wrap_RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    BeforeChange();
    LSTATUS status = __real_RegDeleteKeyW(key, subKey);
    return Counted(status, status == ERROR_SUCCESS);
}

LSTATUS WINAPI __wrap_RegDeleteValueW(HKEY key, LPCWSTR name)
{
    BeforeChange();
    LSTATUS status = __real_RegDeleteValueW(key, name);
    return Counted(status, status == ERROR_SUCCESS);
}

LSTATUS WINAPI __wrap_RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                                      REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    DWORD local = 0;
    LPDWORD made = disposition != nullptr ? disposition : &local;
    BeforeChange();
    LSTATUS status =
        __real_RegCreateKeyExW(key, subKey, reserved, className, options, access, security, result, made);
    return Counted(status, status == ERROR_SUCCESS && *made == REG_CREATED_NEW_KEY);
}

// Counted when it made a file or cut one: a file opened as it was is not.
HANDLE WINAPI __wrap_CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE model)
{
    const bool mayChange = disposition != OPEN_EXISTING || (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    if (mayChange)
        BeforeChange();
    HANDLE file = __real_CreateFileW(path, access, share, security, disposition, flags, model);
    const bool opened = file != INVALID_HANDLE_VALUE;
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (opened)
        NoteAppendOnly(file, access);
    bool changed = false;
    switch (disposition)
    {
    case CREATE_NEW:
    case CREATE_ALWAYS:   // made, or cut to nothing
    case TRUNCATE_EXISTING:
        changed = opened;
        break;
    case OPEN_ALWAYS:
        changed = opened && !existed;
        break;
    default:
        break;
    }
    return Counted(file, changed);
}

BOOL WINAPI __wrap_WriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    const bool counted = size > 0 && !IsAppendOnly(file);
    if (counted)
        BeforeChange();
    DWORD local = 0;
    LPDWORD wrote = written != nullptr || overlapped != nullptr ? written : &local;
    BOOL done = __real_WriteFile(file, bytes, size, wrote, overlapped);
    return Counted(done, counted && done != FALSE && (wrote == nullptr || *wrote > 0));
}

HRESULT __wrap_SaveLinkFile(IPersistFile* file, const wchar_t* path)
{
    BeforeChange();
    HRESULT result = __real_SaveLinkFile(file, path);
    return Counted(result, SUCCEEDED(result));
}

// Counted when it superseded, made or overwrote a file.
Status WINAPI __wrap_NtCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, IoStatus* io,
                                  LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share, ULONG disposition,
                                  ULONG options, void* extended, ULONG extendedLength)
{
    constexpr ULONG kFileOpen = 1;
    if (disposition != kFileOpen)
        BeforeChange();
    Status status = __real_NtCreateFile(file, access, attributes, io, allocation, fileAttributes, share, disposition,
                                        options, extended, extendedLength);
    const ULONG_PTR result = io != nullptr ? io->information : 1;
    return Counted(status, status >= 0 && disposition != kFileOpen &&
                               (result == kFileSuperseded || result == kFileCreated || result == kFileOverwritten));
}

Status WINAPI __wrap_NtSetInformationFile(HANDLE file, IoStatus* io, void* info, ULONG length, ULONG infoClass)
{
    const bool mayChange = ChangesFile(infoClass, info, length);
    if (mayChange)
        BeforeChange();
    Status status = __real_NtSetInformationFile(file, io, info, length, infoClass);
    return Counted(status, mayChange && status >= 0);
}

// The same classes as NtSetInformationFile's, by their kernel32 numbers.
BOOL WINAPI __wrap_SetFileInformationByHandle(HANDLE file, int infoClass, void* info, DWORD length)
{
    static const ULONG kNative[] = {kFileBasicInformation, 0, 0, kFileRenameInformation, kFileDispositionInformation,
                                    kFileAllocationInformation, kFileEndOfFileInformation};
    ULONG native = infoClass >= 0 && infoClass < 7 ? kNative[infoClass] : 0;
    if (infoClass == 21)   // FileDispositionInfoEx
        native = kFileDispositionInformationEx;
    else if (infoClass == 22)   // FileRenameInfoEx
        native = kFileRenameInformationEx;
    const bool mayChange = native != 0 && ChangesFile(native, info, length);
    if (mayChange)
        BeforeChange();
    BOOL done = __real_SetFileInformationByHandle(file, infoClass, info, length);
    return Counted(done, mayChange && done != FALSE);
}

BOOL WINAPI __wrap_ShellExecuteExW(SHELLEXECUTEINFOW* run)
{
    BeforeChange();
    BOOL done = __real_ShellExecuteExW(run);
    return Counted(done, done != FALSE);
}

// Above 32: started.
HINSTANCE WINAPI __wrap_ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                                      INT show)
{
    BeforeChange();
    HINSTANCE done = __real_ShellExecuteW(owner, verb, file, parameters, folder, show);
    return Counted(done, reinterpret_cast<INT_PTR>(done) > 32);
}

}  // extern "C"

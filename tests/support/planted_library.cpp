// A library whose entry point leaves a trace: planted where setup might look
// for a library (a language library, a system library beside setup.exe), it
// shows whether loading that library ran any of its code. Two traces: a
// variable in the process environment, for a test that loads it itself; and,
// when the process has PLANTED_TRACE_DIR, a file "<library file name>.ran" in
// that folder naming the program that ran it, for a test that watches another
// process (the variable is inherited by the programs the test starts).
#include <windows.h>

namespace {

void LeaveTraceFile(HINSTANCE self)
{
    wchar_t folder[MAX_PATH] = L"";
    wchar_t library[MAX_PATH] = L"";
    DWORD folderLength = GetEnvironmentVariableW(L"PLANTED_TRACE_DIR", folder, MAX_PATH);
    DWORD libraryLength = GetModuleFileNameW(self, library, MAX_PATH);
    if (folderLength == 0 || folderLength >= MAX_PATH || libraryLength == 0 || libraryLength >= MAX_PATH)
        return;
    const wchar_t* name = library;
    for (const wchar_t* p = library; *p != L'\0'; ++p)
    {
        if (*p == L'\\')
            name = p + 1;
    }
    wchar_t trace[2 * MAX_PATH + 8];
    lstrcpyW(trace, folder);
    lstrcatW(trace, L"\\");
    lstrcatW(trace, name);
    lstrcatW(trace, L".ran");
    HANDLE file = CreateFileW(trace, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    wchar_t program[MAX_PATH] = L"";
    DWORD programLength = GetModuleFileNameW(nullptr, program, MAX_PATH);
    DWORD written = 0;
    WriteFile(file, program, programLength * sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        SetEnvironmentVariableW(L"PLANTED_LIBRARY_RAN", L"1");
        LeaveTraceFile(self);
    }
    return TRUE;
}

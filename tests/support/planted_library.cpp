// A library whose entry point leaves a trace: planted where setup might look
// for a library (a language library, a system library beside setup.exe), it
// shows whether loading that library ran any of its code. Two traces: a
// variable in the process environment, for a test that loads it itself, and
// a file beside the library, "<library file>.ran", holding the program that
// ran it, for a test that watches another process.
#include <windows.h>

namespace {

void LeaveTraceFile(HINSTANCE self)
{
    wchar_t trace[MAX_PATH + 8];
    DWORD length = GetModuleFileNameW(self, trace, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    lstrcpyW(trace + length, L".ran");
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

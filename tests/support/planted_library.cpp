// A library whose entry point leaves a trace in the process environment:
// planted where a language library is looked for, it shows whether loading
// that library ran any of its code.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        SetEnvironmentVariableW(L"PLANTED_LIBRARY_RAN", L"1");
    return TRUE;
}

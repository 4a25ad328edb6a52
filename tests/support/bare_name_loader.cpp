// Loads the library named by the last word of its command line by bare name,
// as any program would, and exits: 0 when it loaded. Copied beside planted
// libraries, it shows that the loader does pick them up there. It binds
// nothing but kernel32 and the C runtime itself, so that a planted library is
// only ever loaded by this one call.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const wchar_t* line = GetCommandLineW();
    const wchar_t* name = wcsrchr(line, L' ');
    if (name == nullptr || name[1] == L'\0')
        return 2;
    return LoadLibraryW(name + 1) != nullptr ? 0 : 1;
}

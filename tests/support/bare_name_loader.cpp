// Loads the library named on its command line by bare name, as any program
// would, and exits: 0 when it loaded. Copied beside planted libraries, it
// shows that the loader does pick them up there.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    int result = 2;
    if (args != nullptr && count == 2)
        result = LoadLibraryW(args[1]) != nullptr ? 0 : 1;
    LocalFree(args);
    return result;
}

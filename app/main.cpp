// The program's entry point and its one application object.
#include "app/library_search.h"
#include "app/setup_app.h"

CSetupApp theApp;

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int)
{
    return AfxWinMain(hInstance);
}

// The C runtime's own entry point, which constructs theApp and calls wWinMain.
extern "C" int WinMainCRTStartup();

// The process starts here (the link names this function as the entry point):
// the library search is restricted before the runtime or any static
// constructor runs.
extern "C" int SetupEntry()
{
    // Exit code 1603: not done, nothing changed; no window, no log (both
    // would load libraries that such a file could redirect).
    if (LoaderFilesBeside())
        ExitProcess(kExitInstallFailure);
    RestrictLibrarySearch();
    return WinMainCRTStartup();
}

// An application that takes its time to end: a window titled TITLE that
// goes at once when asked to close, in a process that ends only once the
// test sets the named event EVENT (at the latest after a minute). It holds
// an install's working screen for as long as the test needs to look at it,
// on a slow machine too. usage: closing_gate.exe TITLE EVENT
#include <windows.h>
#include <stdlib.h>

namespace {
LRESULT CALLBACK GateProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    if (__argc < 3)
        return 2;
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, __wargv[2]);
    if (release == nullptr)
        return 3;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = GateProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"ClosingGate";
    if (!RegisterClassW(&windowClass) ||
        CreateWindowW(L"ClosingGate", __wargv[1], WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, instance,
                      nullptr) == nullptr)
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    WaitForSingleObject(release, 60000);
    return 0;
}

// A top-level window that never answers its messages: it stands for a hung
// application. usage: hung_window.exe TITLE SECONDS
#include <windows.h>
#include <stdlib.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (__argc < 3)
        return 2;
    HWND window = CreateWindowW(L"STATIC", __wargv[1], WS_OVERLAPPED, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr)
        return 1;
    Sleep(static_cast<DWORD>(_wtoi(__wargv[2])) * 1000);   // no message loop: hung
    return 0;
}

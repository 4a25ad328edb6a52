// A top-level window that never answers its messages: it stands for a hung
// application. With the title "-" it makes no window at all: a program
// nobody can ask to close (a service process). usage: hung_window.exe
// TITLE SECONDS
#include <windows.h>
#include <stdlib.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (__argc < 3)
        return 2;
    if (lstrcmpW(__wargv[1], L"-") != 0 &&
        CreateWindowW(L"STATIC", __wargv[1], WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr) ==
            nullptr)
        return 1;
    Sleep(static_cast<DWORD>(_wtoi(__wargv[2])) * 1000);   // no message loop: hung
    return 0;
}

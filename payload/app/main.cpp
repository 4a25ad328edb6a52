// The sample application that the sample package installs: a main window
// titled with the AppName of the setup.ini beside it, closing on WM_CLOSE,
// started minimised with the argument "min". It imports mingwm10.dll, so it
// does not start without its runtime library. A child label (kCurrentFolderId)
// shows the folder it was started in, for a test to read.
#include <windows.h>
#include <shellapi.h>

#include "payload/runtime/mingwm10.h"

namespace {

const wchar_t kWindowClass[] = L"StrandvueSampleMain";
const int kCurrentFolderId = 100;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        DrawTextW(dc, RuntimeVersionText(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool HasArgument(const wchar_t* wanted)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    bool found = false;
    for (int i = 1; args != nullptr && i < count; ++i)
        found = found || lstrcmpiW(args[i], wanted) == 0;
    LocalFree(args);
    return found;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // The title comes from the setup.ini that the install puts beside us.
    wchar_t ini[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, ini, MAX_PATH);
    wchar_t* slash = length > 0 && length < MAX_PATH ? wcsrchr(ini, L'\\') : nullptr;
    wchar_t title[MAX_PATH] = L"Strandvue";
    if (slash != nullptr && (slash - ini) + 10 < MAX_PATH)
    {
        lstrcpyW(slash + 1, L"setup.ini");
        GetPrivateProfileStringW(L"Startup", L"AppName", L"Strandvue", title, MAX_PATH, ini);
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);

    HWND window = CreateWindowW(kWindowClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                480, 320, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    wchar_t currentFolder[MAX_PATH] = L"";
    DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, currentFolder);
    if (folderLength == 0 || folderLength >= MAX_PATH)
        currentFolder[0] = L'\0';
    CreateWindowW(L"STATIC", currentFolder, WS_CHILD | WS_VISIBLE, 8, 8, 460, 20, window,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCurrentFolderId)), instance, nullptr);
    ShowWindow(window, HasArgument(L"min") ? SW_SHOWMINNOACTIVE : show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

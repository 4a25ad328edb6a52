// The clocked wizard of the benchmark (setup_window_clock.exe): setup.exe's
// own code, linked as setup.exe is, with the calls that begin and end each
// step of its start-up wrapped (-Wl,--wrap, bench/CMakeLists.txt), so that
// the driver can tell where the time to the first painted window goes.
// Each wrapper reads the performance counter before and after the call
// into the block the driver shares (window_clock.h); nothing else changes.
// The shipped setup.exe has none of this. Without the block (the variable
// unset) the marks go nowhere.
#include <windows.h>

#include <string.h>

#include "bench/driver/window_clock.h"
#include "config/setup_config.h"
#include "framework/gdi.h"

// These forward declarations are enough to write the Take signatures, which only use pointers to
// them.
class InstanceGuard;
enum class GuardOutcome;

namespace {

WindowClockBlock g_unshared;
// Until OpenBlock maps the shared block, marks go into this private one, so Mark always has
// somewhere to write.
WindowClockBlock* g_block = &g_unshared;
// These flags make "shown" and "message loop" fire once each, and only after the dialog exists.
bool g_dialogMade = false;
bool g_shown = false;
bool g_looping = false;

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// The default argument is evaluated at each call, so a mark without ticks is stamped when Mark is
// called.
void Mark(const char* name, LONGLONG ticks = Now())
{
    // Once the array is full, further marks are dropped rather than written past its end.
    if (g_block->marks >= static_cast<LONG>(sizeof(g_block->mark) / sizeof(g_block->mark[0])))
        return;
    WindowClockMark& mark = g_block->mark[g_block->marks];
    // Names longer than the field are cut off, and the last byte is always a terminator.
    strncpy(mark.name, name, sizeof(mark.name) - 1);
    mark.name[sizeof(mark.name) - 1] = '\0';
    mark.ticks = ticks;
    ++g_block->marks;
}

void OpenBlock()
{
    wchar_t name[128];
    // The result is 0 when the variable is unset, and 128 or more when the name does not fit, so
    // either case keeps the private block.
    const DWORD length = GetEnvironmentVariableW(kWindowClockVariable, name, 128);
    if (length == 0 || length >= 128)
        return;
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    // Only one block's worth is mapped; if the open or the map fails, g_block is left unchanged.
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(WindowClockBlock)) : nullptr;
    if (view != nullptr)
        g_block = static_cast<WindowClockBlock*>(view);
}

// Marks "<step> begins" and "<step> ends" around call().
template <typename Call>
auto Step(const char* begins, const char* ends, Call call) -> decltype(call())
{
    Mark(begins);
    auto result = call();
    Mark(ends);
    return result;
}

template <typename Call>
auto Summed(WindowClockSum& sum, Call call) -> decltype(call())
{
    // For calls made many times: each call adds its own ticks and one to the count, instead of
    // taking up two marks.
    const LONGLONG start = Now();
    auto result = call();
    sum.ticks += Now() - start;
    ++sum.calls;
    return result;
}

}  // namespace

extern "C" int SetupEntry();

// The variant's entry point: the first instant its own code runs, then
// setup.exe's own entry.
extern "C" int WindowClockEntry()
{
    // The counter is read before OpenBlock so that the entry mark does not include the time spent
    // mapping the block.
    const LONGLONG entry = Now();
    OpenBlock();
    Mark("entry", entry);
    return SetupEntry();
}

// setup.exe's own steps, by their linker names.
extern "C" {

// With --wrap, each __real_ name links to the original function and each call to it is routed to
// the matching __wrap_ below, so the mangled names and signatures must match the originals
// exactly.
bool __real__Z21RestrictLibrarySearchv();
int WINAPI __real_wWinMain(HINSTANCE, HINSTANCE, PWSTR, int);
void __real__Z21TurnOffVirtualizationv();
void __real__Z15ReadSetupConfigPKwbR11SetupConfig(const wchar_t*, bool, SetupConfig&);
// The member function Take is called here as a free function, with the object passed explicitly
// and the thiscall convention kept.
GuardOutcome __attribute__((thiscall)) __real__ZN13InstanceGuard4TakeEPKwS1_(InstanceGuard*, const wchar_t*,
                                                                              const wchar_t*);
void __real__Z16LogPackageRecordv();
bool __real__Z16MayChangeMachinePv(HANDLE);
bool __real__Z20RecoverInstallFolderRK11SetupConfigbPb(const SetupConfig&, bool, bool*);
bool __real__Z14HasUserDesktopv();
HINSTANCE __real__Z19LoadLanguageLibraryPKw(const wchar_t*);
HRGN __real__Z15CreateRunRegionP5HDC__iim(HDC, int, int, COLORREF);
BOOL __real__Z20CreateSkinDialogFontP7HFONT__R5CFont(HFONT, CFont&);
HWND WINAPI __real_CreateDialogParamW(HINSTANCE, LPCWSTR, HWND, DLGPROC, LPARAM);
BOOL WINAPI __real_ShowWindow(HWND, int);
BOOL WINAPI __real_GetMessageW(LPMSG, HWND, UINT, UINT);
LRESULT WINAPI __real_DispatchMessageW(const MSG*);
HBITMAP WINAPI __real_LoadBitmapW(HINSTANCE, LPCWSTR);

bool __wrap__Z21RestrictLibrarySearchv()
{
    return Step("library search begins", "library search ends", [] { return __real__Z21RestrictLibrarySearchv(); });
}

// Reached once the C runtime has started and the static objects are made.
int WINAPI __wrap_wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    Mark("wWinMain");
    return __real_wWinMain(instance, previous, commandLine, show);
}

void __wrap__Z21TurnOffVirtualizationv()
{
    Step("virtualization begins", "virtualization ends", [] {
        __real__Z21TurnOffVirtualizationv();
        return 0;
    });
}

void __wrap__Z15ReadSetupConfigPKwbR11SetupConfig(const wchar_t* folder, bool wow64, SetupConfig& record)
{
    Step("setup.ini begins", "setup.ini ends", [&] {
        __real__Z15ReadSetupConfigPKwbR11SetupConfig(folder, wow64, record);
        return 0;
    });
}

GuardOutcome __attribute__((thiscall)) __wrap__ZN13InstanceGuard4TakeEPKwS1_(InstanceGuard* guard,
                                                                              const wchar_t* machineName,
                                                                              const wchar_t* sessionName)
{
    return Step("guard begins", "guard ends",
                [&] { return __real__ZN13InstanceGuard4TakeEPKwS1_(guard, machineName, sessionName); });
}

void __wrap__Z16LogPackageRecordv()
{
    Step("package record begins", "package record ends", [] {
        __real__Z16LogPackageRecordv();
        return 0;
    });
}

bool __wrap__Z16MayChangeMachinePv(HANDLE token)
{
    return Step("rights begin", "rights end", [&] { return __real__Z16MayChangeMachinePv(token); });
}

bool __wrap__Z20RecoverInstallFolderRK11SetupConfigbPb(const SetupConfig& config, bool uninstalling, bool* removed)
{
    return Step("recovery begins", "recovery ends",
                [&] { return __real__Z20RecoverInstallFolderRK11SetupConfigbPb(config, uninstalling, removed); });
}

bool __wrap__Z14HasUserDesktopv()
{
    return Step("desktop check begins", "desktop check ends", [] { return __real__Z14HasUserDesktopv(); });
}

HINSTANCE __wrap__Z19LoadLanguageLibraryPKw(const wchar_t* path)
{
    return Step("language library begins", "language library ends",
                [&] { return __real__Z19LoadLanguageLibraryPKw(path); });
}

HRGN __wrap__Z15CreateRunRegionP5HDC__iim(HDC picture, int width, int height, COLORREF key)
{
    // Summed rather than Step, so every call of the region builder adds to one total.
    return Summed(g_block->region,
                  [&] { return __real__Z15CreateRunRegionP5HDC__iim(picture, width, height, key); });
}

BOOL __wrap__Z20CreateSkinDialogFontP7HFONT__R5CFont(HFONT dialogFont, CFont& font)
{
    return Summed(g_block->font, [&] { return __real__Z20CreateSkinDialogFontP7HFONT__R5CFont(dialogFont, font); });
}

HWND WINAPI __wrap_CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    HWND dialog = Step("dialog begins", "dialog ends",
                       [&] { return __real_CreateDialogParamW(instance, name, owner, proc, param); });
    // The flag is set after the dialog is created, so ShowWindow and GetMessageW calls made
    // earlier add no marks.
    g_dialogMade = true;
    return dialog;
}

BOOL WINAPI __wrap_ShowWindow(HWND window, int command)
{
    // The real call comes first, so "shown" is stamped after the window has been shown.
    const BOOL was = __real_ShowWindow(window, command);
    if (g_dialogMade && !g_shown)
    {
        g_shown = true;
        Mark("shown");
    }
    return was;
}

BOOL WINAPI __wrap_GetMessageW(LPMSG message, HWND window, UINT first, UINT last)
{
    if (g_dialogMade && !g_looping)
    {
        g_looping = true;
        Mark("message loop");
    }
    return __real_GetMessageW(message, window, first, last);
}

LRESULT WINAPI __wrap_DispatchMessageW(const MSG* message)
{
    const LRESULT result = __real_DispatchMessageW(message);
    // The end time of each dispatched message is stored in order until dispatchEnd is full; later
    // dispatches are not recorded.
    const LONG n = g_block->dispatched;
    if (n < static_cast<LONG>(sizeof(g_block->dispatchEnd) / sizeof(g_block->dispatchEnd[0])))
    {
        g_block->dispatchEnd[n] = Now();
        g_block->dispatched = n + 1;
    }
    return result;
}

HBITMAP WINAPI __wrap_LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    // Every bitmap load adds to the same total, however many bitmaps start-up loads.
    return Summed(g_block->bitmaps, [&] { return __real_LoadBitmapW(instance, name); });
}

}  // extern "C"

#include "app/library_search.h"

#include <delayimp.h>

#include "app/setup_app.h"
#include "config/compose.h"
#include "config/setup_config.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// Set once by RestrictLibrarySearch, on the main thread, before any other
// thread exists. Plain data: it is written before the C runtime starts.
bool s_defaultDirectoriesSet = false;

// What system libraries load by bare name while setup runs, found with the
// loader's trace in each mode. Without SetDefaultDllDirectories those loads
// look in setup's folder first; and some platforms' own lazy bindings inside
// system libraries take the process's default path whatever the default
// directories say. A module already in the process is what a load by bare
// name gets, so these are loaded first, by their full system path.
const wchar_t* const kLoadedByBareName[] = {
    L"version.dll", L"imm32.dll", L"cryptbase.dll", L"rpcrt4.dll", L"combase.dll", L"ole32.dll",
};

// Loaded by bare name only once windows are themed or shell objects made:
// by the wizard's controls and the shell's links. They come in just before
// the library that needs them (comctl32 or shell32), so that a run that
// needs neither (a second instance, a refused package) does not pay for
// their start-up, which loads the visual style.
const wchar_t* const kLoadedByBareNameForWindows[] = {L"uxtheme.dll", L"dwmapi.dll"};

bool NeedsWindowLibraries(const wchar_t* name)
{
    return lstrcmpiW(name, L"comctl32.dll") == 0 || lstrcmpiW(name, L"shell32.dll") == 0;
}

// The accessibility library, loaded only when a screen reader asks the
// wizard, binds the automation library when it starts.
bool NeedsAutomationLibrary(const wchar_t* name)
{
    return lstrcmpiW(name, L"oleacc.dll") == 0;
}

// Every delay-loaded library of setup.exe comes through here: by its full
// system path. A system library that is not in the system folder ends the
// process rather than let the helper search for it by name.
FARPROC WINAPI OnDelayLoadNotice(unsigned notice, PDelayLoadInfo info)
{
    if (notice != dliNotePreLoadLibrary)
        return nullptr;
    wchar_t name[MAX_PATH] = L"";
    size_t length = 0;
    for (const char* p = info->szDll; *p != '\0'; ++p)
    {
        // System library names are ASCII; anything else is refused.
        if (length + 1 >= MAX_PATH || static_cast<unsigned char>(*p) >= 0x80)
            ExitProcess(kExitInstallFailure);
        name[length++] = static_cast<wchar_t>(*p);
    }
    name[length] = L'\0';
    if (NeedsWindowLibraries(name))
    {
        for (const wchar_t* preload : kLoadedByBareNameForWindows)
            LoadSystemLibrary(preload);
    }
    if (NeedsAutomationLibrary(name))
        LoadSystemLibrary(L"oleaut32.dll");
    HMODULE library = LoadSystemLibrary(name);
    if (library == nullptr)
        ExitProcess(kExitInstallFailure);
    return reinterpret_cast<FARPROC>(library);
}

}  // namespace

bool LoaderFilesBeside()
{
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;   // start-up refuses a path it cannot tell anyway
    for (const wchar_t* suffix : {L".manifest", L".local"})
    {
        wchar_t path[MAX_PATH];
        // A name that does not fit cannot be a file beside the program.
        if (Compose(path, {program, suffix}) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
            return true;
    }
    return false;
}

// The delay-load helper of the C runtime calls this before each load.
PfnDliHook __pfnDliNotifyHook2 = OnDelayLoadNotice;

bool RestrictLibrarySearch()
{
    // Looked up by name: older kernels lack both functions, and an import of
    // either would keep setup from starting there.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDefaultDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    auto setDllDirectory = reinterpret_cast<SetDllDirectoryFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));

    s_defaultDirectoriesSet = setDefaultDirectories != nullptr && setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!s_defaultDirectoriesSet && setDllDirectory != nullptr)
        setDllDirectory(L"");
    for (const wchar_t* name : kLoadedByBareName)
        LoadSystemLibrary(name);
    return s_defaultDirectoriesSet;
}

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    if (!IsPlainName(name))
        return nullptr;
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !Compose(path, {folder, L"\\", name}))
        return nullptr;
    // With the default directories set, the library's own imports are searched
    // in the system folder alone. Without them, the altered search path looks
    // in the library's folder (the system folder) first and never in the
    // program's folder.
    return LoadLibraryExW(path, nullptr, s_defaultDirectoriesSet ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

#include "engine/outside/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "config/compose.h"
#include "config/setup_config.h"
#include "engine/filesystem/files.h"
#include "engine/report/setup_log.h"
#include "engine/outside/link_file.h"

namespace {

bool SpecialFolder(int csidl, wchar_t (&folder)[MAX_PATH])
{
    folder[0] = L'\0';
    return SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE) && folder[0] != L'\0';
}

bool DesktopLinkPath(const wchar_t* linkName, wchar_t (&path)[MAX_PATH])
{
    wchar_t desktop[MAX_PATH];
    return IsPlainName(linkName) && SpecialFolder(CSIDL_DESKTOPDIRECTORY, desktop) &&
           Compose(path, {desktop, L"\\", linkName, L".lnk"});
}

bool GroupPaths(const wchar_t* group, const wchar_t* linkName, wchar_t (&groupFolder)[MAX_PATH],
                wchar_t (&linkPath)[MAX_PATH])
{
    wchar_t programs[MAX_PATH];
    return IsPlainName(group) && IsPlainName(linkName) && SpecialFolder(CSIDL_COMMON_PROGRAMS, programs) &&
           Compose(groupFolder, {programs, L"\\", group}) &&
           Compose(linkPath, {groupFolder, L"\\", linkName, L".lnk"});
}

// Saves the link at path, over the earlier link of that name, and logs it
// by its path.
void SaveLink(IPersistFile* file, const wchar_t* path)
{
    if (PathExists(path))
        DeleteFileW(path);   // a replacement, not a removal: not logged as one
    const HRESULT saved = SaveLinkFile(file, path);
    wchar_t code[16];
    if (SUCCEEDED(saved))
        LogLine({L"Shortcut made: ", path});
    else
        LogLine({L"Shortcut NOT made: ", path, L" (error ", Decimal(static_cast<unsigned long>(saved), code), L")"});
}

// Deletes the link at path; the log names it when it was there.
bool RemoveLink(const wchar_t* path)
{
    if (DeleteFileW(path))
    {
        LogLine({L"Shortcut removed: ", path});
        return true;
    }
    const DWORD error = GetLastError();
    wchar_t code[16];
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        LogLine({L"Shortcut NOT removed: ", path, L" (error ", Decimal(error, code), L")"});
    return false;
}

// Builds a shell link for target (and arguments) and hands its IPersistFile
// to save, which places the file. COM is initialised for this call only;
// CoUninitialize follows only a successful CoInitialize (S_FALSE counts).
// A link that cannot be built leaves every file untouched (and says so).
template <typename SaveFn>
void WithShellLink(const wchar_t* target, const wchar_t* arguments, SaveFn save)
{
    HRESULT init = CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link));
    if (SUCCEEDED(hr))
    {
        IPersistFile* file = nullptr;
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr))
        {
            // A target that does not exist yet gives S_FALSE: still a success.
            hr = link->SetPath(target);
            if (SUCCEEDED(hr) && arguments != nullptr)
                link->SetArguments(arguments);
            if (SUCCEEDED(hr))
                save(file);
            file->Release();
        }
        link->Release();
    }
    wchar_t code[16];
    if (FAILED(hr))
        LogLine({L"Shortcut NOT made: no shell link to ", target, L" (error ", Decimal(static_cast<unsigned long>(hr), code),
                 L")"});
    if (SUCCEEDED(init))
        CoUninitialize();
}

// The shortcuts' first calls, made and undone: the libraries stay loaded
// (the program's own delay-load slots keep them), their start-up is paid.
DWORD WINAPI WarmUpShell(void*)
{
    wchar_t folder[MAX_PATH];
    SpecialFolder(CSIDL_DESKTOPDIRECTORY, folder);
    HRESULT init = CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))))
        link->Release();
    if (SUCCEEDED(init))
        CoUninitialize();
    return 0;
}

}  // namespace

void CreateDesktopShortcut(const wchar_t* target, const wchar_t* linkName)
{
    wchar_t linkPath[MAX_PATH];
    if (!DesktopLinkPath(linkName, linkPath))
        return;
    WithShellLink(target, nullptr, [&](IPersistFile* file) { SaveLink(file, linkPath); });
}

int DeleteDesktopShortcut(const wchar_t* linkName)
{
    wchar_t linkPath[MAX_PATH];
    return DesktopLinkPath(linkName, linkPath) && RemoveLink(linkPath) ? 0 : -1;
}

void CreateProgramsShortcut(const wchar_t* group, const wchar_t* target, const wchar_t* linkName,
                            const wchar_t* arguments)
{
    wchar_t groupFolder[MAX_PATH];
    wchar_t linkPath[MAX_PATH];
    if (!GroupPaths(group, linkName, groupFolder, linkPath))
        return;
    WithShellLink(target, arguments, [&](IPersistFile* file) {
        if (!PathExists(groupFolder) && CreateDirectoryW(groupFolder, nullptr))
            LogLine({L"Start-menu group made: ", groupFolder});
        SaveLink(file, linkPath);
    });
}

void DeleteProgramsShortcut(const wchar_t* group, const wchar_t* linkName, bool removeGroup)
{
    wchar_t groupFolder[MAX_PATH];
    wchar_t linkPath[MAX_PATH];
    if (!GroupPaths(group, linkName, groupFolder, linkPath))
        return;
    RemoveLink(linkPath);
    if (!removeGroup || !PathExists(groupFolder))
        return;
    // Only an empty folder goes: a file of the user's keeps it.
    LogLine({RemoveDirectoryW(groupFolder) ? L"Start-menu group removed: "
                                           : L"Start-menu group kept (it holds other files): ",
             groupFolder});
}

ShellWarmUp::ShellWarmUp() : m_thread(CreateThread(nullptr, 0, WarmUpShell, nullptr, 0, nullptr)) {}

ShellWarmUp::~ShellWarmUp()
{
    if (m_thread == nullptr)
        return;
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
}

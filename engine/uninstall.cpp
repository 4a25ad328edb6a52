#include "engine/uninstall.h"

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/payload_lists.h"
#include "engine/process.h"
#include "engine/registration.h"
#include "engine/service_tool.h"
#include "engine/shortcuts.h"

namespace {

void DeleteInstalled(const wchar_t* dir, const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    if (name[0] != L'\0' && Compose(path, {dir, L"\\", name}))
        DeleteFileW(path);
}

}  // namespace

void RemovePayloadFiles(const SetupConfig& config)
{
    const wchar_t* dir = config.InstallPath;
    if (dir[0] == L'\0')
        return;
    DeleteInstalled(dir, L"mingwm10.dll");
    DeleteInstalled(dir, config.APPFileName);
    DeleteInstalled(dir, L"Cfg.KQ");   // the application's own settings file
    DeleteInstalled(dir, L"setup.ini");
    for (const wchar_t* name : ImageFiles)   // all of them: an image may never have been installed
        DeleteInstalled(dir, name);
    if (g_bIsNT6)
        DeleteInstalled(dir, L"Zerbex.exe");
}

bool RunUninstall(const SetupConfig& config)
{
    const wchar_t* dir = config.InstallPath;
    if (dir[0] == L'\0')
        return false;

    if (g_bIsNT6)
        StopAndRemoveService(dir, false);
    CloseRunningApp(config.AppName);
    RemovePayloadFiles(config);
    UnregisterInstallation(config);
    DeleteDesktopShortcut(config.AppName);
    DeleteProgramsShortcut(config.AppName, config.AppName, false);
    DeleteProgramsShortcut(config.AppName, L"Uninstall", true);   // last: the group is empty by now
    return true;
}

#include "engine/uninstall.h"

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/files.h"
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

    // Files are deleted, and the service tool run, only in a folder that is
    // an installation of ours: a folder of the same name that belongs to
    // other software (or nothing at all) is left as it is. The entries and
    // shortcuts of the name go in any case: a folder deleted by hand must
    // not leave them behind.
    bool installed = HoldsInstallation(dir);
    if (g_bIsNT6 && installed)
        StopAndRemoveService(dir, false);
    CloseRunningApp(config.AppName);
    if (installed)
        RemovePayloadFiles(config);
    UnregisterInstallation(config);
    DeleteDesktopShortcut(config.AppName);
    DeleteProgramsShortcut(config.AppName, config.AppName, false);
    DeleteProgramsShortcut(config.AppName, L"Uninstall", true);   // last: the group is empty by now
    return true;
}

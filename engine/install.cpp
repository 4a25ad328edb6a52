#include "engine/install.h"

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/compatibility.h"
#include "engine/files.h"
#include "engine/notices.h"
#include "engine/package_check.h"
#include "engine/payload_lists.h"
#include "engine/process.h"
#include "engine/registration.h"
#include "engine/service_tool.h"
#include "engine/shortcuts.h"

namespace {

using Parts = std::initializer_list<const wchar_t*>;

// Takes the read-only attribute off one installed file, keeping the others.
// A missing file is nothing to clear.
bool ClearReadOnly(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return true;
    attributes &= ~FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesW(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Copies one file, overwriting an earlier one. A path that cannot be
// composed is not copied; a missing source fails the copy and changes
// nothing. Installed files are never read-only: the copy takes the
// attribute from a CD or a read-only share, and Windows refuses to overwrite
// a read-only file, which would fail the next install over this one. Only
// the target is touched, never the source.
bool CopyOne(Parts from, Parts to)
{
    wchar_t source[MAX_PATH];
    wchar_t target[MAX_PATH];
    if (!Compose(source, from) || !Compose(target, to))
        return false;
    if (!CopyFileW(source, target, FALSE))
    {
        // A read-only file from an earlier install or someone else: cleared,
        // then the copy is tried once more.
        if (GetLastError() != ERROR_ACCESS_DENIED || !ClearReadOnly(target) || !CopyFileW(source, target, FALSE))
            return false;
    }
    return ClearReadOnly(target);
}

// Creates one folder level; an existing folder counts as created.
bool MakeFolder(Parts parts)
{
    wchar_t folder[MAX_PATH];
    if (!Compose(folder, parts))
        return false;
    return CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

bool CopyPayload(const wchar_t* sourceDir, const SetupConfig& config)
{
    const wchar_t* dir = config.InstallPath;
    const wchar_t* exe = config.APPFileName;
    if (dir[0] == L'\0')
        return false;

    bool complete = true;
    if (!FolderExists(dir))
        CreateDirectoryW(dir, nullptr);
    complete &= MakeFolder({dir, L"\\Uninstall"});

    complete &= CopyOne({sourceDir, L"setup.exe"}, {dir, L"\\Uninstall\\setup.exe"});
    complete &= CopyOne({sourceDir, L"setup.ini"}, {dir, L"\\Uninstall\\setup.ini"});

    complete &= MakeFolder({dir, L"\\Translations"});
    for (const wchar_t* name : TranslationFiles)
        complete &= CopyOne({sourceDir, L"Application\\Translations\\", name}, {dir, L"\\Translations\\", name});
    for (const wchar_t* name : SetupLibraries)
        complete &= CopyOne({sourceDir, name}, {dir, L"\\Uninstall\\", name});

    complete &= CopyOne({sourceDir, L"setup.ini"}, {dir, L"\\setup.ini"});
    complete &= CopyOne({sourceDir, L"Application\\mingwm10.dll"}, {dir, L"\\mingwm10.dll"});
    complete &= exe[0] != L'\0' && CopyOne({sourceDir, L"Application\\", exe}, {dir, L"\\", exe});

    // Images are optional: a missing one is not copied, and that is no failure.
    complete &= MakeFolder({dir, L"\\Images"});
    for (const wchar_t* name : ImageFiles)
        CopyOne({sourceDir, L"Application\\", name}, {dir, L"\\", name});

    if (g_bIsNT6)
        complete &= CopyOne({sourceDir, L"Application\\Zerbex.exe"}, {dir, L"\\Zerbex.exe"});

    return complete && FolderExists(dir);
}

bool RunInstall(const wchar_t* sourceDir, const SetupConfig& config, PackageCheck* outcome)
{
    PackageCheck check;
    PackageCheck& result = outcome != nullptr ? *outcome : check;
    // Before the first change to the machine: a package that is not complete,
    // a configuration that names no safe folder (an empty one would mean a
    // drive root) or a folder that other software already uses would leave
    // a Programs-list entry and shortcuts for a program that is not there.
    if (!CheckInstall(sourceDir, config, result))
        return false;
    const wchar_t* dir = config.InstallPath;

    if (g_bIsNT6)
        StopAndRemoveService(dir, true);
    CloseRunningApp(config.AppName);
    bool complete = CopyPayload(sourceDir, config);
    if (!complete)
        result.problem = PackageProblem::CopyFailed;
    complete &= RegisterInstallation(config);

    // The service is part of the installation on NT 6.x: without it the
    // install stops here, before the shortcuts.
    if (g_bIsNT6 && !InstallService(dir))
        return false;

    wchar_t appPath[MAX_PATH];
    wchar_t uninstaller[MAX_PATH];
    bool haveAppPath = config.APPFileName[0] != L'\0' && Compose(appPath, {dir, L"\\", config.APPFileName});
    if (haveAppPath)
    {
        CreateDesktopShortcut(appPath, config.AppName);
        CreateProgramsShortcut(config.AppName, appPath, config.AppName, nullptr);
    }
    if (Compose(uninstaller, {dir, L"\\Uninstall\\setup.exe"}))
        CreateProgramsShortcut(config.AppName, uninstaller, L"Uninstall", L"delpkg");

    if (g_bIsNT6 && haveAppPath)
        WriteCompatibilityMarker(appPath);
    return complete;
}

bool RunSilentInstall(const wchar_t* sourceDir)
{
    SetFailureMessagesShown(false);   // no window at all; the exit code tells
    SetupConfig config;
    ReadSetupConfig(sourceDir, config);
    bool complete = RunInstall(sourceDir, config);
    // Only a complete install starts the application: after a refusal the
    // install folder may be another program's, whose file of that name would
    // run with the installer's rights.
    if (complete && config.LaunchAPInSilentMode)
        LaunchInstalledApp(sourceDir, &config);
    return complete;
}

bool LaunchInstalledApp(const wchar_t* sourceDir, const SetupConfig* config)
{
    SetupConfig local;
    if (config != nullptr)
        local = *config;
    else
        ReadSetupConfig(sourceDir, local);

    if (local.InstallPath[0] == L'\0' || local.APPFileName[0] == L'\0')
        return false;
    wchar_t appPath[MAX_PATH];
    wchar_t commandLine[MAX_PATH];
    if (!Compose(appPath, {local.InstallPath, L"\\", local.APPFileName})
        || !ComposeCommandLine(commandLine, appPath, nullptr))
        return false;
    return LaunchProcess(commandLine, local.InstallPath, true);
}

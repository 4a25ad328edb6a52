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
#include "engine/setup_log.h"
#include "res/english_texts.h"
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

enum class Copied { Done, AtRestart, Failed };

// The prefix of the files that wait beside their targets for the restart.
constexpr wchar_t kWaitingPrefix[] = L"stv";

// True for the name of a file waiting for the restart: "stv", eight
// hexadecimal digits, ".tmp".
bool IsWaitingFileName(const wchar_t* name)
{
    return IsTaggedName(name, kWaitingPrefix, 8, L".tmp");
}

// Creates a new empty file beside the target for the new version, under a
// name of eight random digits: created new, so no other run has it now, and
// random, so that no rename an earlier run left pending for the restart
// names it.
bool CreateWaitingFile(const wchar_t* folder, wchar_t (&path)[MAX_PATH])
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        wchar_t digits[9];
        RandomHexDigits(digits);
        if (!Compose(path, {folder, L"\\", kWaitingPrefix, digits, L".tmp"}))
            return false;
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            CloseHandle(file);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

// A file an earlier install left to replace its target at the restart would
// then put the older version over the one copied now: deleted, its pending
// rename finds nothing to move and does nothing.
void RemoveEarlierReplacements(Parts folderParts)
{
    wchar_t folder[MAX_PATH];
    if (!Compose(folder, folderParts))
        return;
    ForEachEntry(folder, [](const wchar_t* child, DWORD attributes) {
        const wchar_t* name = child != nullptr ? wcsrchr(child, L'\\') : nullptr;
        if (name != nullptr && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsWaitingFileName(name + 1))
        {
            SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
            LogLine({DeleteFileW(child) ? L"Removed an earlier run's file waiting for the restart: "
                                        : L"Could not remove an earlier run's file waiting for the restart: ",
                     child});
        }
        return true;
    });
}

// A copy that fails because another program holds the target open.
bool IsInUse(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

// The target is held open by another program: the new file is copied beside
// it and takes its place at the next restart; the rename at the restart
// consumes it. Anything that fails removes the temporary file.
Copied ReplaceAtRestart(const wchar_t* source, const wchar_t* target)
{
    wchar_t folder[MAX_PATH];
    wchar_t temporary[MAX_PATH];
    const wchar_t* name = wcsrchr(target, L'\\');
    if (name == nullptr || !Compose(folder, {target}))
        return Copied::Failed;
    folder[name - target] = L'\0';
    if (!CreateWaitingFile(folder, temporary))
        return Copied::Failed;
    bool scheduled = CopyFileW(source, temporary, FALSE) && ClearReadOnly(temporary) && ClearReadOnly(target) &&
                     MoveFileExW(temporary, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
    if (!scheduled)
    {
        wchar_t error[16];
        LogLine({L"Could not prepare the replacement at restart: error ", Decimal(GetLastError(), error)});
        DeleteFileW(temporary);
        return Copied::Failed;
    }
    LogLine({L"In use by another program, replaced at the next restart: ", target, L" (new file ", temporary, L")"});
    return Copied::AtRestart;
}

// Copies one file, overwriting an earlier one. A path that cannot be
// composed is not copied; a missing source fails the copy and changes
// nothing. Installed files are never read-only: the copy takes the
// attribute from a CD or a read-only share, and Windows refuses to overwrite
// a read-only file, which would fail the next install over this one. Only
// the target is touched, never the source. A target in use is replaced at
// the next restart.
Copied CopyOne(Parts from, Parts to)
{
    wchar_t source[MAX_PATH];
    wchar_t target[MAX_PATH];
    if (!Compose(source, from) || !Compose(target, to))
    {
        LogLine({L"A path of the payload is too long: not copied."});
        return Copied::Failed;
    }
    bool copied = CopyFileW(source, target, FALSE);
    DWORD error = copied ? ERROR_SUCCESS : GetLastError();
    // A read-only file from an earlier install or someone else: cleared,
    // then the copy is tried once more.
    if (!copied && error == ERROR_ACCESS_DENIED && ClearReadOnly(target))
    {
        copied = CopyFileW(source, target, FALSE);
        error = copied ? ERROR_SUCCESS : GetLastError();
    }
    if (!copied && IsInUse(error) && PathExists(source))
        return ReplaceAtRestart(source, target);
    wchar_t code[16];
    if (!copied || !ClearReadOnly(target))
    {
        LogLine({L"Could not copy ", source, L" to ", target, L": error ", Decimal(error, code)});
        return Copied::Failed;
    }
    LogLine({L"Copied ", target});
    return Copied::Done;
}

// Creates one folder level; an existing folder counts as created.
bool MakeFolder(Parts parts)
{
    wchar_t folder[MAX_PATH];
    if (!Compose(folder, parts))
        return false;
    return CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Logs a step's outcome and returns it.
bool LogStep(const wchar_t* step, bool done)
{
    LogLine({step, done ? L": done" : L": FAILED"});
    return done;
}

// Logs why an install failed, in the failure screen's words.
void LogFailure(const wchar_t* what, const PackageCheck& outcome)
{
    wchar_t reason[1024];
    EnglishFailureReason(outcome, reason);
    LogLine({what, reason});
}

}  // namespace

bool CopyPayload(const wchar_t* sourceDir, const SetupConfig& config, bool* restartNeeded)
{
    const wchar_t* dir = config.InstallPath;
    const wchar_t* exe = config.APPFileName;
    if (restartNeeded != nullptr)
        *restartNeeded = false;
    if (dir[0] == L'\0')
        return false;

    bool complete = true;
    bool atRestart = false;
    // A required file counts once it is copied or waits for the restart.
    auto required = [&](Parts from, Parts to) {
        Copied result = CopyOne(from, to);
        atRestart |= result == Copied::AtRestart;
        complete &= result != Copied::Failed;
    };
    if (!FolderExists(dir))
        CreateDirectoryW(dir, nullptr);
    for (const wchar_t* sub : {L"", L"\\Uninstall", L"\\Translations", L"\\Images"})
        RemoveEarlierReplacements({dir, sub});
    complete &= MakeFolder({dir, L"\\Uninstall"});

    required({sourceDir, L"setup.exe"}, {dir, L"\\Uninstall\\setup.exe"});
    required({sourceDir, L"setup.ini"}, {dir, L"\\Uninstall\\setup.ini"});

    complete &= MakeFolder({dir, L"\\Translations"});
    for (const wchar_t* name : TranslationFiles)
        required({sourceDir, L"Application\\Translations\\", name}, {dir, L"\\Translations\\", name});
    for (const wchar_t* name : SetupLibraries)
        required({sourceDir, name}, {dir, L"\\Uninstall\\", name});

    required({sourceDir, L"setup.ini"}, {dir, L"\\setup.ini"});
    required({sourceDir, L"Application\\mingwm10.dll"}, {dir, L"\\mingwm10.dll"});
    if (exe[0] != L'\0')
        required({sourceDir, L"Application\\", exe}, {dir, L"\\", exe});
    else
        complete = false;

    // Images are optional: a missing one is not copied, and that is no failure.
    complete &= MakeFolder({dir, L"\\Images"});
    for (const wchar_t* name : ImageFiles)
        atRestart |= CopyOne({sourceDir, L"Application\\", name}, {dir, L"\\", name}) == Copied::AtRestart;

    if (g_bIsNT6)
        required({sourceDir, L"Application\\Zerbex.exe"}, {dir, L"\\Zerbex.exe"});

    if (restartNeeded != nullptr)
        *restartNeeded = atRestart;
    return complete && FolderExists(dir);
}

bool RunInstall(const wchar_t* sourceDir, const SetupConfig& config, PackageCheck* outcome)
{
    PackageCheck check;
    PackageCheck& result = outcome != nullptr ? *outcome : check;
    result.restartNeeded = false;
    // Before the first change to the machine: a package that is not complete,
    // a configuration that names no safe folder (an empty one would mean a
    // drive root) or a folder that other software already uses would leave
    // a Programs-list entry and shortcuts for a program that is not there.
    if (!CheckInstall(sourceDir, config, result))
    {
        LogFailure(L"The package check refused the install: ", result);
        return false;
    }
    LogLine({L"The package check passed."});
    const wchar_t* dir = config.InstallPath;

    if (g_bIsNT6)
        StopAndRemoveService(dir, true);
    CloseRunningApp(config.AppName);
    bool complete = CopyPayload(sourceDir, config, &result.restartNeeded);
    if (!complete)
    {
        result.problem = PackageProblem::CopyFailed;
        LogFailure(L"Copying the payload failed: ", result);
    }
    complete &= LogStep(L"Programs-list registration", RegisterInstallation(config));

    // The service is part of the installation on NT 6.x: without it the
    // install stops here, before the shortcuts.
    if (g_bIsNT6 && !LogStep(L"Service install", InstallService(dir)))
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
    LogLine({L"Shortcuts made."});

    if (g_bIsNT6 && haveAppPath)
        WriteCompatibilityMarker(appPath);
    if (complete && result.restartNeeded)
        LogLine({L"" TEXT_INSTALL_RESTART});
    return complete;
}

bool RunSilentInstall(const wchar_t* sourceDir, PackageCheck* outcome)
{
    SetFailureMessagesShown(false);   // no window at all; the exit code tells
    SetupConfig config;
    ReadSetupConfig(sourceDir, config);
    PackageCheck check;
    PackageCheck& result = outcome != nullptr ? *outcome : check;
    bool complete = RunInstall(sourceDir, config, &result);
    // Only a complete install starts the application: after a refusal the
    // install folder may be another program's, whose file of that name would
    // run with the installer's rights. Not while files of the old version
    // wait for the restart either.
    if (complete && !result.restartNeeded && config.LaunchAPInSilentMode)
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

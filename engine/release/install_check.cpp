#include "engine/release/install_check.h"

#include <wchar.h>

#include "config/compose.h"
#include "config/platform_flags.h"
#include "config/setup_ini_keys.h"
#include "engine/filesystem/files.h"
#include "engine/release/layout.h"
#include "engine/filesystem/folder_rights.h"
#include "engine/release/release_folder.h"
#include "engine/release/tagged_names.h"

namespace {

bool Refuse(SetupOutcome& result, FailureReason reason, std::initializer_list<const wchar_t*> detail)
{
    result.reason = reason;
    if (!Compose(result.detail, detail))
        result.detail[0] = L'\0';
    return false;
}

// The required source file relative, below sourceDir.
bool Present(const wchar_t* sourceDir, const wchar_t* relative, SetupOutcome& result)
{
    wchar_t path[MAX_PATH];
    if (Compose(path, {sourceDir, relative}) && PathExists(path) && !FolderExists(path))
        return true;
    return Refuse(result, FailureReason::MissingFile, {relative});
}

// The longest path a folder may have: CreateDirectoryW leaves room for an
// 8.3 name below it (MAX_PATH - 12, terminator included).
constexpr size_t kFolderPathLimit = MAX_PATH - 12;

// Whether installPath + "\" + relative stays under limit characters,
// terminator included.
bool Fits(const wchar_t* installPath, const wchar_t* relative, size_t limit)
{
    return wcslen(installPath) + 1 + wcslen(relative) < limit;
}

}  // namespace

bool InstalledPathsFit(const wchar_t* installPath, const wchar_t* appFileName)
{
    if (installPath[0] == L'\0' || wcslen(installPath) >= kFolderPathLimit)
        return false;
    for (const wchar_t* folder : kLayoutFolders)
    {
        if (!Fits(installPath, folder, kFolderPathLimit))
            return false;
    }
    // The images are optional to the package, not to the layout: one that
    // could not be named would be missing from every install of it.
    return ForEachLayoutFile(appFileName, true, [&](const LayoutFile& file) {
        return file.target[0] == L'\0' || Fits(installPath, file.target, MAX_PATH);
    });
}

bool FitsEveryProgramFiles(const wchar_t* folderName, const wchar_t* appFileName)
{
    for (const wchar_t* programFiles : {L"C:\\Program Files\\", L"C:\\Program Files (x86)\\", L"C:\\Programme\\"})
    {
        wchar_t installPath[MAX_PATH];
        if (!Compose(installPath, {programFiles, folderName}) || !InstalledPathsFit(installPath, appFileName))
            return false;
    }
    return true;
}

bool CheckPackage(const wchar_t* sourceDir, const SetupConfig& config, bool nt6Layout, SetupOutcome& result)
{
    result.reason = FailureReason::None;
    result.detail[0] = L'\0';

    // The same rules that decide the install folder and the program file:
    // a value they refuse leaves its field empty.
    if (config.InstallPath[0] == L'\0')
        return Refuse(result, FailureReason::UnsafeSetting, {KeyOf(IniKey::APPFolderName).name});
    // A name of the kind setup gives what outlives a step (a folder moved
    // aside, a release being built), or a short name of one: a removal still
    // pending (its script, or a deletion at the next restart) would reach an
    // installation made under it, and the next run would take it for its own
    // leftover.
    if (IsAnyTagged(config.APPFolderName) || LongFormIsAside(config.InstallPath))
        return Refuse(result, FailureReason::UnsafeSetting, {KeyOf(IniKey::APPFolderName).name});
    if (config.APPFileName[0] == L'\0' || NamesLayoutItem(config.APPFileName))
        return Refuse(result, FailureReason::UnsafeSetting, {KeyOf(IniKey::APPFileName).name});
    // A folder name too long for the installation's own paths on some
    // Windows: the copy would stop half-way there.
    if (!FitsEveryProgramFiles(config.APPFolderName, L""))
        return Refuse(result, FailureReason::UnsafeSetting, {KeyOf(IniKey::APPFolderName).name});
    if (!FitsEveryProgramFiles(config.APPFolderName, config.APPFileName))
        return Refuse(result, FailureReason::UnsafeSetting, {KeyOf(IniKey::APPFileName).name});

    bool present = true;
    ForEachLayoutFile(config.APPFileName, nt6Layout, [&](const LayoutFile& file) {
        present = file.optional || Present(sourceDir, file.source, result);
        return present;
    });
    return present;
}

bool CheckInstall(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& result)
{
    if (!CheckPackage(sourceDir, config, g_bIsNT6 != 0, result))
        return false;
    // This machine's Program Files folder may lie deeper than drive C:'s.
    if (!InstalledPathsFit(config.InstallPath, config.APPFileName))
        return Refuse(result, FailureReason::UnsafeSetting, {KeyOf(IniKey::APPFolderName).name});
    // The folder that holds the install folder is the system's own: setup
    // never makes it, and never installs into one a user made.
    wchar_t programFiles[MAX_PATH];
    GetFolderOfPath(config.InstallPath, programFiles);
    size_t length = wcslen(programFiles);
    if (length > 3)
        programFiles[length - 1] = L'\0';
    if (!OnlySystemMayChangeFolder(programFiles))
        return Refuse(result, FailureReason::ForeignFolder, {programFiles});
    // Never adopted: a folder of other software, a link, or a folder with
    // files that no release of ours made. A setup file that another program
    // holds open now tells nothing: the run waits for another time.
    switch (ExamineInstallFolder(config.InstallPath))
    {
    case ReleaseState::Foreign:
        return Refuse(result, FailureReason::ForeignFolder, {config.InstallPath});
    case ReleaseState::CannotTell:
        return Refuse(result, FailureReason::FolderInUse, {config.InstallPath});
    case ReleaseState::Absent:
        return true;
    default:
        break;
    }
    if (!OnlySystemMayChangeFolder(config.InstallPath))
        return Refuse(result, FailureReason::ForeignFolder, {config.InstallPath});
    return true;
}

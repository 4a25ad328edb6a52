#include "engine/package_check.h"

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/files.h"
#include "engine/payload_lists.h"

namespace {

bool Fail(PackageCheck& result, PackageProblem problem, std::initializer_list<const wchar_t*> detail)
{
    result.problem = problem;
    if (!Compose(result.detail, detail))
        result.detail[0] = L'\0';
    return false;
}

// The required source file folder + name, relative to sourceDir.
bool Present(const wchar_t* sourceDir, const wchar_t* folder, const wchar_t* name, PackageCheck& result)
{
    wchar_t path[MAX_PATH];
    if (Compose(path, {sourceDir, folder, name}) && PathExists(path) && !FolderExists(path))
        return true;
    return Fail(result, PackageProblem::MissingFile, {folder, name});
}

// The program is copied into the install folder beside the installation's
// own files and folders: a program of one of their names would overwrite
// them or fail to copy, and the uninstall would treat it as theirs.
bool NamesAnInstalledItem(const wchar_t* name)
{
    const wchar_t* const installed[] = {L"Uninstall", L"Translations", L"Images", L"setup.ini", L"mingwm10.dll",
                                        L"Zerbex.exe"};
    for (const wchar_t* item : installed)
    {
        if (lstrcmpiW(name, item) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool CheckPackage(const wchar_t* sourceDir, const SetupConfig& config, bool nt6Layout, PackageCheck& result)
{
    result.problem = PackageProblem::None;
    result.detail[0] = L'\0';

    // The same rules that decide the install folder and the program file:
    // a value they refuse leaves its field empty.
    if (config.InstallPath[0] == L'\0')
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFolderName"});
    if (config.APPFileName[0] == L'\0' || NamesAnInstalledItem(config.APPFileName))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFileName"});

    if (!Present(sourceDir, L"", L"setup.exe", result) || !Present(sourceDir, L"", L"setup.ini", result))
        return false;
    for (const wchar_t* name : SetupLibraries)
    {
        if (!Present(sourceDir, L"", name, result))
            return false;
    }
    if (!Present(sourceDir, L"Application\\", config.APPFileName, result) ||
        !Present(sourceDir, L"Application\\", L"mingwm10.dll", result))
        return false;
    for (const wchar_t* name : TranslationFiles)
    {
        if (!Present(sourceDir, L"Application\\Translations\\", name, result))
            return false;
    }
    return !nt6Layout || Present(sourceDir, L"Application\\", L"Zerbex.exe", result);
}

bool CheckInstall(const wchar_t* sourceDir, const SetupConfig& config, PackageCheck& result)
{
    if (!CheckPackage(sourceDir, config, g_bIsNT6 != 0, result))
        return false;
    if (IsForeignFolder(config.InstallPath))
        return Fail(result, PackageProblem::ForeignFolder, {config.InstallPath});
    return true;
}

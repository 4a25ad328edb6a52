#include "engine/package_check.h"

#include <aclapi.h>
#include <sddl.h>
#include <wchar.h>

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/files.h"
#include "engine/payload_lists.h"
#include "engine/removal_script.h"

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

// The longest path a folder may have: CreateDirectoryW leaves room for an
// 8.3 name below it (MAX_PATH - 12, terminator included).
constexpr size_t kFolderPathLimit = MAX_PATH - 12;

// Whether installPath + "\" + relative stays under limit characters,
// terminator included.
bool Fits(const wchar_t* installPath, const wchar_t* relative, size_t limit)
{
    return wcslen(installPath) + 1 + wcslen(relative) < limit;
}

// Owner of path, to be freed with LocalFree(*descriptor); null when the
// call fails or the file system keeps no owner. status: the call's result.
PSID OwnerOf(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor, DWORD& status)
{
    PSID owner = nullptr;
    *descriptor = nullptr;
    status = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                   nullptr, descriptor);
    return status == ERROR_SUCCESS ? owner : nullptr;
}

}  // namespace

bool InstalledPathsFit(const wchar_t* installPath, const wchar_t* appFileName)
{
    if (installPath[0] == L'\0' || wcslen(installPath) >= kFolderPathLimit)
        return false;
    for (const wchar_t* folder : {L"Uninstall", L"Translations", L"Images"})
    {
        if (!Fits(installPath, folder, kFolderPathLimit))
            return false;
    }
    for (const wchar_t* file : {L"Uninstall\\setup.exe", L"Uninstall\\setup.ini", L"setup.ini", L"mingwm10.dll",
                                L"Zerbex.exe"})
    {
        if (!Fits(installPath, file, MAX_PATH))
            return false;
    }
    wchar_t relative[MAX_PATH];
    for (const wchar_t* name : SetupLibraries)
    {
        if (!Compose(relative, {L"Uninstall\\", name}) || !Fits(installPath, relative, MAX_PATH))
            return false;
    }
    for (const wchar_t* name : TranslationFiles)
    {
        if (!Compose(relative, {L"Translations\\", name}) || !Fits(installPath, relative, MAX_PATH))
            return false;
    }
    // The images are optional to the package, not to the layout: one that
    // could not be named would be missing from every install of it.
    for (const wchar_t* name : ImageFiles)
    {
        if (!Fits(installPath, name, MAX_PATH))
            return false;
    }
    return appFileName[0] == L'\0' || Fits(installPath, appFileName, MAX_PATH);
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

bool IsSystemOwner(PSID owner, PSID windowsOwner)
{
    if (owner == nullptr || !IsValidSid(owner))
        return false;
    if (windowsOwner != nullptr && IsValidSid(windowsOwner) && EqualSid(owner, windowsOwner))
        return true;
    for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid})
    {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(sid);
        if (CreateWellKnownSid(type, nullptr, sid, &size) && EqualSid(owner, sid))
            return true;
    }
    PSID trustedInstaller = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                                &trustedInstaller))
        return false;
    bool same = EqualSid(owner, trustedInstaller) != FALSE;
    LocalFree(trustedInstaller);
    return same;
}

bool IsSystemsFolder(const wchar_t* folder)
{
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD status = ERROR_SUCCESS;
    PSID owner = OwnerOf(folder, &descriptor, status);
    if (owner == nullptr)
    {
        if (descriptor != nullptr)
            LocalFree(descriptor);
        // FAT keeps no owners: the platform cannot tell.
        return status == ERROR_SUCCESS || status == ERROR_NOT_SUPPORTED;
    }
    wchar_t windowsDir[MAX_PATH] = L"";
    PSECURITY_DESCRIPTOR windowsDescriptor = nullptr;
    PSID windowsOwner = nullptr;
    UINT length = GetSystemWindowsDirectoryW(windowsDir, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        windowsOwner = OwnerOf(windowsDir, &windowsDescriptor, status);
    bool trusted = IsSystemOwner(owner, windowsOwner);
    LocalFree(descriptor);
    if (windowsDescriptor != nullptr)
        LocalFree(windowsDescriptor);
    return trusted;
}

bool CheckPackage(const wchar_t* sourceDir, const SetupConfig& config, bool nt6Layout, PackageCheck& result)
{
    result.problem = PackageProblem::None;
    result.detail[0] = L'\0';

    // The same rules that decide the install folder and the program file:
    // a value they refuse leaves its field empty.
    if (config.InstallPath[0] == L'\0')
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFolderName"});
    // A name of the kind an uninstall moves its folder aside to: a removal
    // still pending (its script, or a deletion at the next restart) would
    // reach an installation made under it.
    if (IsAsideFolderName(config.APPFolderName))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFolderName"});
    if (config.APPFileName[0] == L'\0' || NamesAnInstalledItem(config.APPFileName))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFileName"});
    // A folder name too long for the installation's own paths on some
    // Windows: the copy would stop half-way there.
    if (!FitsEveryProgramFiles(config.APPFolderName, L""))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFolderName"});
    if (!FitsEveryProgramFiles(config.APPFolderName, config.APPFileName))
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
    // This machine's Program Files folder may lie deeper than drive C:'s.
    if (!InstalledPathsFit(config.InstallPath, config.APPFileName))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFolderName"});
    // The folder that holds the install folder is the system's own: setup
    // never makes it, and never installs into one a user made.
    wchar_t programFiles[MAX_PATH];
    GetFolderOfPath(config.InstallPath, programFiles);
    size_t length = wcslen(programFiles);
    if (length > 3)
        programFiles[length - 1] = L'\0';
    if (!IsSystemsFolder(programFiles))
        return Fail(result, PackageProblem::ForeignFolder, {programFiles});
    if (IsForeignFolder(config.InstallPath))
        return Fail(result, PackageProblem::ForeignFolder, {config.InstallPath});
    return true;
}

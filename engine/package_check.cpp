#include "engine/package_check.h"

#include <aclapi.h>
#include <sddl.h>
#include <wchar.h>

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/files.h"
#include "engine/layout.h"
#include "engine/tagged_names.h"

namespace {

bool Fail(PackageCheck& result, PackageProblem problem, std::initializer_list<const wchar_t*> detail)
{
    result.problem = problem;
    if (!Compose(result.detail, detail))
        result.detail[0] = L'\0';
    return false;
}

// The required source file relative, below sourceDir.
bool Present(const wchar_t* sourceDir, const wchar_t* relative, PackageCheck& result)
{
    wchar_t path[MAX_PATH];
    if (Compose(path, {sourceDir, relative}) && PathExists(path) && !FolderExists(path))
        return true;
    return Fail(result, PackageProblem::MissingFile, {relative});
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
    // A name of the kind setup gives what outlives a step (a folder moved
    // aside, a release being built): a removal still pending (its script, or
    // a deletion at the next restart) would reach an installation made under
    // it, and the next run would take it for its own leftover.
    if (IsAnyTagged(config.APPFolderName))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFolderName"});
    if (config.APPFileName[0] == L'\0' || NamesLayoutItem(config.APPFileName))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFileName"});
    // A folder name too long for the installation's own paths on some
    // Windows: the copy would stop half-way there.
    if (!FitsEveryProgramFiles(config.APPFolderName, L""))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFolderName"});
    if (!FitsEveryProgramFiles(config.APPFolderName, config.APPFileName))
        return Fail(result, PackageProblem::UnsafeSetting, {L"APPFileName"});

    bool present = true;
    ForEachLayoutFile(config.APPFileName, nt6Layout, [&](const LayoutFile& file) {
        present = file.optional || Present(sourceDir, file.source, result);
        return present;
    });
    return present;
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

// The install's rules that hold before any change: every path it makes
// fits, and its Program Files folder belongs to the system.
#include "engine/package_check.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <string>

#include "engine/payload_lists.h"

namespace {

// The longest path the layout makes below the install folder: the longest
// image name, which beats Uninstall\setupENU.dll and every translation.
size_t LongestLayoutName()
{
    size_t longest = wcslen(L"Uninstall\\setup.exe");
    for (const wchar_t* name : ImageFiles)
        longest = std::max(longest, wcslen(name));
    for (const wchar_t* name : TranslationFiles)
        longest = std::max(longest, wcslen(L"Translations\\") + wcslen(name));
    return longest;
}

}  // namespace

TEST(InstalledPaths, FileAndFolderLimits)
{
    const size_t longest = LongestLayoutName();
    ASSERT_EQ(wcslen(L"Images\\st_array_initializing.ico"), longest) << "the layout's longest name changed";
    // A file path of 259 characters fits, one of 260 does not.
    std::wstring fits = L"C:\\" + std::wstring(259 - 3 - 1 - longest, L'a');
    EXPECT_TRUE(InstalledPathsFit(fits.c_str(), L""));
    EXPECT_FALSE(InstalledPathsFit((fits + L"a").c_str(), L""));
    // The program file counts too.
    std::wstring program(259 - fits.size() - 1, L'p');
    EXPECT_TRUE(InstalledPathsFit(fits.c_str(), program.c_str()));
    EXPECT_FALSE(InstalledPathsFit(fits.c_str(), (program + L"p").c_str()));
    EXPECT_FALSE(InstalledPathsFit(L"", L""));
}

// The same rule for the release check and the install: the longest Program
// Files folder, "C:\Program Files (x86)\", leaves 259 - 23 - 1 - 32 = 203.
TEST(InstalledPaths, FolderNameFitsEveryProgramFiles)
{
    EXPECT_TRUE(FitsEveryProgramFiles(std::wstring(203, L'n').c_str(), L"DORiveZavuv.exe"));
    EXPECT_FALSE(FitsEveryProgramFiles(std::wstring(204, L'n').c_str(), L"DORiveZavuv.exe"));
    EXPECT_FALSE(FitsEveryProgramFiles(std::wstring(224, L'n').c_str(), L""));
    // A program name that fits beside the layout under one Program Files folder only.
    std::wstring name(150, L'n');
    std::wstring program(259 - wcslen(L"C:\\Program Files (x86)\\") - name.size() - 1, L'p');
    EXPECT_TRUE(FitsEveryProgramFiles(name.c_str(), program.c_str()));
    EXPECT_FALSE(FitsEveryProgramFiles(name.c_str(), (program + L"p").c_str()));
}

// Wine keeps no owner of its own for a folder (every one reports the
// user's account) and enforces no security: the decision is tested here
// with the owners Windows gives.
TEST(ProgramFilesOwner, OnlyTheSystemAndAdministrators)
{
    auto sid = [](const wchar_t* text) {
        PSID value = nullptr;
        EXPECT_TRUE(ConvertStringSidToSidW(text, &value)) << text;
        return value;
    };
    PSID windowsOwner = sid(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
    const struct
    {
        const wchar_t* owner;
        bool trusted;
    } cases[] = {
        {L"S-1-5-18", true},        // LocalSystem
        {L"S-1-5-32-544", true},    // Administrators
        {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},   // TrustedInstaller
        {L"S-1-5-21-1-2-3-1001", false},   // a user who made the folder
        {L"S-1-5-32-545", false},   // Users
        {L"S-1-1-0", false},        // Everyone
        {L"S-1-5-11", false},       // Authenticated Users
        {L"S-1-3-0", false},        // Creator Owner
    };
    for (const auto& c : cases)
    {
        PSID owner = sid(c.owner);
        EXPECT_EQ(c.trusted, IsSystemOwner(owner, windowsOwner)) << c.owner;
        EXPECT_EQ(c.trusted, IsSystemOwner(owner, nullptr)) << c.owner;
        LocalFree(owner);
    }
    // Whoever owns the system's Windows folder holds the system: its folders are the system's.
    PSID machineOwner = sid(L"S-1-5-21-0-0-0-1000");
    EXPECT_TRUE(IsSystemOwner(machineOwner, machineOwner));
    EXPECT_FALSE(IsSystemOwner(nullptr, machineOwner));
    LocalFree(machineOwner);
    LocalFree(windowsOwner);
}

// The folder must exist as a folder: setup never makes a Program Files folder.
TEST(ProgramFilesOwner, AMissingFolderIsNotTheSystems)
{
    EXPECT_FALSE(IsSystemsFolder(L"C:\\no such Program Files"));
    wchar_t windowsDir[MAX_PATH];
    ASSERT_GT(GetSystemWindowsDirectoryW(windowsDir, MAX_PATH), 0u);
    EXPECT_FALSE(IsSystemsFolder((std::wstring(windowsDir) + L"\\win.ini").c_str())) << "a file";
    EXPECT_TRUE(IsSystemsFolder(windowsDir));
}

// A folder name of the kind an uninstall moves its folder aside to is no
// install folder: a removal still pending for such a folder would reach it.
TEST(PackageSettings, AsideFolderNamesAreRefused)
{
    const struct
    {
        const wchar_t* name;
        bool refused;
    } cases[] = {
        {L"~rm0123abcd", true}, {L"~RM0123ABCD", true}, {L"~rm0123abcg", false},
        {L"~rm0123abc", false}, {L"~rm0123abcde", false}, {L"rm0123abcd", false},
    };
    for (const auto& c : cases)
    {
        SetupConfig config = {};
        wcscpy(config.APPFolderName, c.name);
        wcscpy(config.APPFileName, L"DORiveZavuv.exe");
        wcscpy(config.InstallPath, L"C:\\Program Files\\");
        wcscat(config.InstallPath, c.name);
        PackageCheck outcome = {};
        CheckPackage(L"C:\\no such package\\", config, true, outcome);
        const bool refused =
            outcome.problem == PackageProblem::UnsafeSetting && wcscmp(outcome.detail, L"APPFolderName") == 0;
        EXPECT_EQ(c.refused, refused) << testing::PrintToString(std::wstring(c.name)) << ": "
                                      << testing::PrintToString(std::wstring(outcome.detail));
    }
}

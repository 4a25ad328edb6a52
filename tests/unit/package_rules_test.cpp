// The install's rules that hold before any change: every path it makes
// fits, and no name reaches a folder whose removal is pending (the rights
// on its folders: folder_rights_test.cpp).
#include "engine/release/install_check.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <string>

#include "config/setup_ini_keys.h"
#include "engine/release/payload_lists.h"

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
        SetupOutcome outcome = {};
        CheckPackage(L"C:\\no such package\\", config, true, outcome);
        const bool refused = outcome.reason == FailureReason::UnsafeSetting &&
                             wcscmp(outcome.detail, KeyOf(IniKey::APPFolderName).name) == 0;
        EXPECT_EQ(c.refused, refused) << testing::PrintToString(std::wstring(c.name)) << ": "
                                      << testing::PrintToString(std::wstring(outcome.detail));
    }
}

// A short (8.3) name of an existing moved-aside folder, such as "~RMC0F~1",
// names that folder: the install folder's long form is judged.
TEST(PackageSettings, ShortNamesOfAsideFoldersAreRefused)
{
    wchar_t programFiles[MAX_PATH] = L"";
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
    for (const wchar_t* name : {L"~rm0123abcd", L"KqNotMovedAside"})
    {
        const std::wstring folder = std::wstring(programFiles) + L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        wchar_t shortPath[MAX_PATH] = L"";
        ASSERT_GT(GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH), 0u);
        const wchar_t* shortName = wcsrchr(shortPath, L'\\') + 1;
        ASSERT_NE(std::wstring(name), std::wstring(shortName)) << "the folder has a short name of its own";
        SetupConfig config = {};
        wcscpy(config.APPFolderName, shortName);
        wcscpy(config.APPFileName, L"DORiveZavuv.exe");
        wcscpy(config.InstallPath, (std::wstring(programFiles) + L"\\" + shortName).c_str());
        SetupOutcome outcome = {};
        CheckPackage(L"C:\\no such package\\", config, true, outcome);
        const bool refused = outcome.reason == FailureReason::UnsafeSetting &&
                             wcscmp(outcome.detail, KeyOf(IniKey::APPFolderName).name) == 0;
        EXPECT_EQ(wcsncmp(name, L"~rm", 3) == 0, refused) << testing::PrintToString(std::wstring(shortName));
        RemoveDirectoryW(folder.c_str());
    }
}

// The real setup.exe of a package, run silently in a fresh prefix; the
// outcome read back through the platform. The situation (prefix, reported
// Windows version, locale) is set by tests/wine/run.sh; these variables say
// what it must give:
//   E2E_PACKAGE      the package folder (C:\pkg)
//   E2E_INSTALL_DIR  the install folder the rule must choose
//   E2E_NT6          1 when Wine reports NT 6.x to setup.exe
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/payload_lists.h"
#include "tests/support/windows_side.h"

namespace {

const wchar_t kAppTitle[] = L"Strandvue";
const wchar_t kAppExe[] = L"DORiveZavuv.exe";
const wchar_t kPersisted[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";

class SilentInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        package = Env(L"E2E_PACKAGE");
        dir = Env(L"E2E_INSTALL_DIR");
        nt6 = Env(L"E2E_NT6") == L"1";
        ASSERT_FALSE(package.empty() || dir.empty()) << "run through tests/wine/run.sh";
        // A German Windows XP has its own Program Files folder; a prefix made
        // in English does not, so the test makes it.
        std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
        CreateDirectoryW(parent.c_str(), nullptr);
        Clean();
    }

    void TearDown() override { Clean(); }

    void Clean()
    {
        EndProcesses(kAppExe);
        RemoveTree(dir);
        RemoveTree(L"C:\\work");
    }

    // A copy of the package that a test may change.
    std::wstring CopyOfPackage()
    {
        CreateDirectoryW(L"C:\\work", nullptr);
        std::wstring copy = L"C:\\work\\pkg";
        EXPECT_TRUE(CopyTree(package, copy));
        return copy;
    }

    static long Setup(const std::wstring& packageDir, const std::wstring& args = L"s")
    {
        return RunAndWait(L"\"" + packageDir + L"\\setup.exe\" " + args);
    }

    // Every target of the installed layout with the source it comes from.
    std::vector<std::pair<std::wstring, std::wstring>> TargetLayout(const std::wstring& src) const
    {
        std::vector<std::pair<std::wstring, std::wstring>> files = {
            {dir + L"\\" + kAppExe, src + L"\\Application\\" + kAppExe},
            {dir + L"\\mingwm10.dll", src + L"\\Application\\mingwm10.dll"},
            {dir + L"\\setup.ini", src + L"\\setup.ini"},
            {dir + L"\\Uninstall\\setup.exe", src + L"\\setup.exe"},
            {dir + L"\\Uninstall\\setup.ini", src + L"\\setup.ini"},
        };
        for (const wchar_t* name : TranslationFiles)
            files.push_back({dir + L"\\Translations\\" + name, src + L"\\Application\\Translations\\" + name});
        for (const wchar_t* name : SetupLibraries)
            files.push_back({dir + L"\\Uninstall\\" + name, src + L"\\" + name});
        for (const wchar_t* name : ImageFiles)
            files.push_back({dir + L"\\" + name, src + L"\\Application\\" + name});
        if (nt6)
            files.push_back({dir + L"\\Zerbex.exe", src + L"\\Application\\Zerbex.exe"});
        return files;
    }

    void ExpectInstalled(const std::wstring& src)
    {
        for (const auto& file : TargetLayout(src))
            EXPECT_TRUE(SameBytes(file.first, file.second)) << file.first << " differs from " << file.second;
        EXPECT_EQ(nt6, Exists(dir + L"\\Zerbex.exe"));
        // Nothing but the layout: no stray files or folders.
        EXPECT_EQ(ListFolder(dir).size(), nt6 ? 7u : 6u) << testing::PrintToString(ListFolder(dir));
    }

    std::wstring package;
    std::wstring dir;
    bool nt6 = false;
};

}  // namespace

TEST_F(SilentInstall, InstallsTheTargetLayout)
{
    EXPECT_EQ(0, Setup(package));
    ExpectInstalled(package);
    EXPECT_EQ(0, CountProcesses(kAppExe)) << "LaunchAPInSilentMode is 0 in the sample package";

    // NT 6.x: the compatibility markers of setup.exe (lower-cased) and of the
    // installed application (as composed).
    std::wstring setupPath = package + L"\\setup.exe";
    for (auto& c : setupPath)
        c = towlower(c);
    DWORD value = 0;
    EXPECT_EQ(nt6, ReadRegDword(HKEY_CURRENT_USER, kPersisted, setupPath, value) && value == 1) << setupPath;
    EXPECT_EQ(nt6, ReadRegDword(HKEY_CURRENT_USER, kPersisted, dir + L"\\" + kAppExe, value) && value == 1);
}

TEST_F(SilentInstall, LaunchesTheApplicationWhenAsked)
{
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(WritePrivateProfileStringW(L"Customized_Setting", L"LaunchAPInSilentMode", L"1",
                                           (copy + L"\\setup.ini").c_str()));
    EXPECT_EQ(0, Setup(copy));
    EXPECT_NE(nullptr, WaitForWindow(kAppTitle, 10000)) << "the installed application did not start";
    EXPECT_EQ(1, CountProcesses(kAppExe));
}

TEST_F(SilentInstall, SecondInstanceChangesNothing)
{
    HANDLE first = CreateMutexW(nullptr, FALSE, L"Strandvue");   // as a running setup holds it
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1618, Setup(package));
    EXPECT_EQ(1618, Setup(package, L"delpkg"));
    EXPECT_FALSE(Exists(dir));
    CloseHandle(first);
}

TEST_F(SilentInstall, OverwritesAnEarlierInstallation)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring changed[] = {dir + L"\\" + kAppExe, dir + L"\\Translations\\Tolvane_de.qm",
                                    dir + L"\\Uninstall\\setup.ini", dir + L"\\" + ImageFiles[0]};
    for (const auto& path : changed)
        ASSERT_TRUE(WriteBytes(path, "changed by the user"));
    EXPECT_EQ(0, Setup(package));
    ExpectInstalled(package);
}

TEST_F(SilentInstall, ClosesTheRunningApplication)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_GE(RunAndWait(L"cmd /c start \"\" \"" + dir + L"\\" + kAppExe + L"\""), 0);
    ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 10000));
    ASSERT_TRUE(WriteBytes(dir + L"\\Translations\\Tolvane_en.qm", "changed"));
    EXPECT_EQ(0, Setup(package)) << "the program file was still in use";
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kAppTitle));
    EXPECT_EQ(0, CountProcesses(kAppExe));
    ExpectInstalled(package);
}

TEST_F(SilentInstall, ReportsAnIncompleteInstall)
{
    // Each required file missing from the source fails the install; images are optional.
    const struct { const wchar_t* remove; long exitCode; } cases[] = {
        {L"Application\\Translations\\Tolvane_fr.qm", 1603},
        {L"setupKOR.dll", 1603},
        {L"Application\\mingwm10.dll", 1603},
        {L"Application\\DORiveZavuv.exe", 1603},
        {L"Application\\Images", 0},
    };
    for (const auto& c : cases)
    {
        Clean();
        std::wstring copy = CopyOfPackage();
        std::wstring path = copy + L"\\" + c.remove;
        ASSERT_TRUE(DeleteFileW(path.c_str()) || RemoveTree(path)) << path;
        EXPECT_EQ(c.exitCode, Setup(copy)) << c.remove;
        EXPECT_TRUE(Exists(dir + L"\\Uninstall\\setup.exe")) << "the rest is still installed";
    }
}

TEST_F(SilentInstall, UnsafeConfigurationChangesNothing)
{
    const wchar_t* folderNames[] = {L"", L".", L"..", L"C:", L"..\\..\\windows", L"\\", L"QRT50X\\..\\.."};
    std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
    const auto parentBefore = ListFolder(parent);
    const auto rootBefore = ListFolder(L"C:");
    for (const wchar_t* name : folderNames)
    {
        Clean();
        std::wstring copy = CopyOfPackage();
        ASSERT_TRUE(WritePrivateProfileStringW(L"Customized_Setting", L"APPFolderName", name,
                                               (copy + L"\\setup.ini").c_str()));
        EXPECT_EQ(1603, Setup(copy)) << name;
        EXPECT_EQ(parentBefore, ListFolder(parent)) << name;
        EXPECT_FALSE(Exists(parent + L"\\Uninstall")) << name;
        EXPECT_FALSE(Exists(L"C:\\Uninstall")) << name;
    }
    Clean();
    EXPECT_EQ(rootBefore, ListFolder(L"C:"));
}

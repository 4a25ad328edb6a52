// Install, then uninstall as the Programs list does: the installation goes
// while the uninstaller runs, and its folder once it has ended.
#include "tests/e2e/install_fixture.h"

namespace {

class Uninstall : public InstallFixture
{
protected:
    // The uninstall wizard's stand-in takes the setup copy's place, with the
    // copy's setup.ini beside it, and starts from the Programs-list command.
    long RunUninstaller()
    {
        EXPECT_TRUE(CopyFileW(HelperPath(L"uninstall_stand_in.exe").c_str(),
                              (dir + L"\\Uninstall\\setup.exe").c_str(), FALSE));
        std::wstring command;
        EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"UninstallString", command,
                                  KEY_WOW64_64KEY));
        return RunAndWait(command);
    }
};

}  // namespace

TEST_F(Uninstall, RemovesEverythingOfTheInstallation)
{
    const auto rootBefore = ListFolder(L"C:");
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(WriteBytes(Group() + L"\\notes.txt", "the user's own file"));
    ASSERT_TRUE(WriteBytes(dir + L"\\Cfg.KQ", "the application's settings"));
    ASSERT_GE(RunAndWait(L"cmd /c start \"\" \"" + dir + L"\\" + kAppExe + L"\""), 0);
    ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 10000));
    ExpectService();

    EXPECT_EQ(0, RunUninstaller());

    // Gone while the uninstaller ran: the application, the service, the entries, the shortcuts.
    EXPECT_EQ(0, CountProcesses(kAppExe)) << "the running application was asked to close";
    EXPECT_EQ(0u, ServiceState(kServiceName));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    std::wstring run;
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Run", kAppTitle, run, KEY_WOW64_64KEY));
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_EQ(std::vector<std::wstring>{L"notes.txt"}, ListFolder(Group())) << "the user's file and its folder stay";

    // Moved aside at once; gone once the uninstaller has ended: the
    // moved-aside folder, then the script beside it.
    EXPECT_FALSE(Exists(dir)) << testing::PrintToString(ListFolder(dir));
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
    EXPECT_EQ(rootBefore, ListFolder(L"C:")) << "nothing left at the root of C:";
}

TEST_F(Uninstall, SecondUninstallCompletesQuietly)
{
    ASSERT_EQ(0, Setup(package));
    // A second uninstaller, outside the install folder, for after the first.
    ASSERT_TRUE(CopyFileW(HelperPath(L"uninstall_stand_in.exe").c_str(), (dir + L"\\Uninstall\\setup.exe").c_str(),
                          FALSE));
    CreateDirectoryW(L"C:\\work", nullptr);
    ASSERT_TRUE(CopyTree(dir + L"\\Uninstall", L"C:\\work\\again"));

    EXPECT_EQ(0, RunUninstaller());
    EXPECT_FALSE(Exists(dir));
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));

    EXPECT_EQ(0, RunAndWait(L"\"C:\\work\\again\\setup.exe\" delpkg")) << "nothing to remove is no failure";
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir)) << "nothing moved, no script";
    EXPECT_FALSE(Exists(dir));
    EXPECT_TRUE(Exists(L"C:\\work\\again\\setup.ini")) << "nothing outside the install folder is touched";
}

TEST_F(Uninstall, UnsafeConfigurationRemovesNothing)
{
    ASSERT_EQ(0, Setup(package));
    CreateDirectoryW(L"C:\\work", nullptr);
    ASSERT_TRUE(CopyTree(dir + L"\\Uninstall", L"C:\\work\\unsafe"));
    ASSERT_TRUE(CopyFileW(HelperPath(L"uninstall_stand_in.exe").c_str(), L"C:\\work\\unsafe\\setup.exe", FALSE));
    const auto parentBefore = ListFolder(dir.substr(0, dir.rfind(L'\\')));
    for (const wchar_t* name : {L"", L"..", L"."})
    {
        ASSERT_TRUE(SetSetting(L"C:\\work\\unsafe", IniKey::APPFolderName, name));
        EXPECT_EQ(1, RunAndWait(L"\"C:\\work\\unsafe\\setup.exe\" delpkg")) << name;
        EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir)) << name;
    }
    EXPECT_EQ(parentBefore, ListFolder(dir.substr(0, dir.rfind(L'\\'))));
    ExpectInstalled(package);
    ExpectRegistered();
}

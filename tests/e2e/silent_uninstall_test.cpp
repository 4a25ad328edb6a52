// The silent uninstall of the real setup.exe, as a deployment tool runs it:
// the Programs-list command with "quiet", no window, the outcome in the exit
// code (see install_fixture.h).
#include "tests/e2e/install_fixture.h"

namespace {

const wchar_t kScript[] = L"c:\\KqUninst.bat";   // the self-removal script

class SilentUninstall : public InstallFixture
{
protected:
    // The Programs-list command with the switch added, as an administrator's
    // script runs it.
    std::wstring QuietCommand()
    {
        std::wstring command;
        EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"UninstallString", command,
                                  KEY_WOW64_64KEY));
        return command + L" quiet";
    }

    // Runs command and expects it to end with exitCode without having made
    // any window: a window or a message box under the system account waits
    // for an answer that never comes.
    void ExpectWindowless(const std::wstring& command, long exitCode)
    {
        std::vector<std::wstring> windows;
        EXPECT_EQ(exitCode, RunWatchingWindows(command, windows)) << command;
        EXPECT_TRUE(windows.empty()) << command << ": " << testing::PrintToString(windows);
    }

    // Nothing of the installation is registered, linked or running.
    void ExpectNothingRegistered()
    {
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
        std::wstring run;
        EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Run", kAppTitle, run, KEY_WOW64_64KEY));
        EXPECT_FALSE(Exists(DesktopLink()));
        EXPECT_FALSE(Exists(Group()));
        EXPECT_EQ(0u, ServiceState(kServiceName));
        EXPECT_EQ(0, CountProcesses(kAppExe));
    }
};

}  // namespace

TEST_F(SilentUninstall, RemovesTheInstallationWithoutAWindow)
{
    const auto rootBefore = ListFolder(L"C:");
    ASSERT_EQ(0, Setup(package));
    ExpectService();
    ASSERT_GE(RunAndWait(L"cmd /c start \"\" \"" + dir + L"\\" + kAppExe + L"\""), 0);
    ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 10000));

    ExpectWindowless(QuietCommand(), 0);
    ExpectNothingRegistered();
    // The self-removal script takes the folder, the running copy's included,
    // once the uninstaller has ended, and then itself.
    EXPECT_TRUE(WaitGone(dir, 20000)) << testing::PrintToString(ListFolder(dir));
    EXPECT_TRUE(WaitGone(kScript, 20000));
    EXPECT_EQ(rootBefore, ListFolder(L"C:")) << "nothing left at the root of C:";

    // Again, from the package: nothing is installed, and nothing is written.
    ExpectWindowless(L"\"" + package + L"\\setup.exe\" delpkg /quiet", 1605);
    EXPECT_FALSE(Exists(kScript));
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(rootBefore, ListFolder(L"C:"));
}

TEST_F(SilentUninstall, AnotherSetupRunningChangesNothing)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE running = CreateMutexW(nullptr, FALSE, L"Strandvue");   // as a running setup holds it
    ASSERT_NE(nullptr, running);
    ExpectWindowless(QuietCommand(), 1618);
    CloseHandle(running);
    EXPECT_FALSE(Exists(kScript));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
}

TEST_F(SilentUninstall, UnsafeConfigurationRemovesNothing)
{
    ASSERT_EQ(0, Setup(package));
    CreateDirectoryW(L"C:\\work", nullptr);
    ASSERT_TRUE(CopyTree(dir + L"\\Uninstall", L"C:\\work\\unsafe"));
    const auto parentBefore = ListFolder(dir.substr(0, dir.rfind(L'\\')));
    for (const wchar_t* name : {L"", L"..", L".", L"C:", L"QRT50X\\..\\.."})
    {
        ASSERT_TRUE(WritePrivateProfileStringW(L"Customized_Setting", L"APPFolderName", name,
                                               L"C:\\work\\unsafe\\setup.ini"));
        ExpectWindowless(L"\"C:\\work\\unsafe\\setup.exe\" delpkg quiet", 1603);
        EXPECT_FALSE(Exists(kScript)) << name;
    }
    EXPECT_EQ(parentBefore, ListFolder(dir.substr(0, dir.rfind(L'\\'))));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
}

TEST_F(SilentUninstall, LeavesAFolderOfOtherSoftwareAlone)
{
    // A folder of the install folder's name that no install of ours made.
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\notes.txt", "someone else's"));
    ASSERT_TRUE(WriteBytes(dir + L"\\setup.ini", "someone else's too"));
    ExpectWindowless(L"\"" + package + L"\\setup.exe\" delpkg quiet", 1605);
    EXPECT_EQ((std::vector<std::wstring>{L"notes.txt", L"setup.ini"}), ListFolder(dir));
    EXPECT_FALSE(Exists(kScript));
}

TEST_F(SilentUninstall, QuietWithoutDelpkgIsTheSilentInstall)
{
    ExpectWindowless(L"\"" + package + L"\\setup.exe\" -QUIET", 0);
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
    ExpectService();
}

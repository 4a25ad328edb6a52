// The silent uninstall of the real setup.exe, as a deployment tool runs it:
// the Programs-list command with "quiet", no window, the outcome in the exit
// code (see install_fixture.h).
#include "tests/e2e/install_fixture.h"

namespace {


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

    // The install right after: it answers 0 and stays whole after every
    // removal of the earlier installation has run.
    void ExpectReinstallKept()
    {
        EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << "left: " << testing::PrintToString(RemovalLeftovers(dir));
        ExpectInstalled(package);
        ExpectRegistered();
        ExpectShortcuts();
        ExpectService();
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
    // The folder moved aside at once; the script beside it takes that
    // folder, the running copy's included, once the uninstaller has ended,
    // and then itself.
    EXPECT_FALSE(Exists(dir)) << testing::PrintToString(ListFolder(dir));
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
    EXPECT_EQ(rootBefore, ListFolder(L"C:")) << "nothing left at the root of C:";

    // Again, from the package: nothing is installed, and nothing is written.
    ExpectWindowless(L"\"" + package + L"\\setup.exe\" delpkg /quiet", 1605);
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir));
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(rootBefore, ListFolder(L"C:"));
}

// An uninstall ended hard right after it moved the install folder aside
// (its service already stopped and removed, as the uninstall does first):
// the moved-aside folder stays, and the entry, the Run value and the
// shortcuts still name the product. The next quiet uninstall, run from the
// package as an administrator would retry it, removes all of that and
// answers 0; a second one finds nothing (1605).
TEST_F(SilentUninstall, EndedUninstallIsFinishedByTheNextOne)
{
    ASSERT_EQ(0, Setup(package));
    if (nt6)
    {
        for (const wchar_t* step : {L"-k", L"-u"})
            ASSERT_EQ(0, RunAndWait(L"\"" + dir + L"\\Zerbex.exe\" " + step)) << step;
    }
    const std::wstring aside = dir.substr(0, dir.rfind(L'\\')) + L"\\~rm0bad5eed";
    ASSERT_TRUE(MoveFileW(dir.c_str(), aside.c_str()));

    ExpectWindowless(L"\"" + package + L"\\setup.exe\" delpkg quiet", 0);
    ExpectNothingRegistered();
    EXPECT_FALSE(Exists(aside));
    EXPECT_TRUE(WaitRemovalDone(dir, 60000)) << testing::PrintToString(RemovalLeftovers(dir));

    ExpectWindowless(L"\"" + package + L"\\setup.exe\" delpkg quiet", 1605);
}

// A deployment tool reads QuietUninstallString and runs it as it stands,
// without adding anything: no window, 0, and nothing of the product left.
TEST_F(SilentUninstall, QuietUninstallStringAsADeploymentToolRunsIt)
{
    const auto before = DriveC();
    ASSERT_EQ(0, Setup(package));
    ExpectService();
    std::wstring command;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"QuietUninstallString", command,
                              KEY_WOW64_64KEY));

    ExpectWindowless(command, 0);
    ExpectNothingRegistered();
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC()));
}

TEST_F(SilentUninstall, AnotherSetupRunningChangesNothing)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE running = HoldGuardAsSetup(kInstanceMutex);
    ASSERT_NE(nullptr, running);
    ExpectWindowless(QuietCommand(), 1618);
    CloseHandle(running);
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
}

// The application runs on a desktop of its own, as one of another user's
// session: setup sees no window of it to ask. It is never ended: the
// reinstall and the quiet uninstall from Uninstall\setup.exe each change
// nothing, answer 1603 and name it, its process and its session.
TEST_F(SilentUninstall, ApplicationOnAnotherDesktopIsNeverEnded)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE desktop = StartProgram(L"explorer.exe /desktop=AnotherUser,640x480 \"" + dir + L"\\" + kAppExe + L"\"");
    ASSERT_NE(nullptr, desktop);
    for (int i = 0; i < 300 && CountProcesses(kAppExe) == 0; ++i)
        Sleep(100);
    ASSERT_EQ(1, CountProcesses(kAppExe));
    Sleep(1000);   // its window is made, on its own desktop
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kAppTitle)) << "Wine showed the other desktop's window here";
    const std::wstring log = L"C:\\another_desktop.log";
    DeleteFileW(log.c_str());
    const auto before = TreeSnapshot(dir);

    EXPECT_EQ(1603, Setup(package, L"s log=" + log));
    ExpectWindowless(QuietCommand() + L" log=" + log, 1603);
    EXPECT_EQ(1, CountProcesses(kAppExe)) << "the application was ended";
    EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, TreeSnapshot(dir)));
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
    std::string text;
    ReadBytes(log, text);
    const std::string named = "Cannot be asked to close: ";
    size_t first = text.find(named);
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_NE(std::string::npos, text.find(named, first + 1)) << "both runs name it";
    EXPECT_NE(std::string::npos, text.find(", session ")) << text;
    EXPECT_NE(std::string::npos, text.find("It counts as running, and is not ended.")) << text;

    EndProcesses(kAppExe);
    TerminateProcess(desktop, 0);
    CloseHandle(desktop);
    ExpectWindowless(QuietCommand(), 0);
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
}

TEST_F(SilentUninstall, UnsafeConfigurationRemovesNothing)
{
    ASSERT_EQ(0, Setup(package));
    CreateDirectoryW(L"C:\\work", nullptr);
    ASSERT_TRUE(CopyTree(dir + L"\\Uninstall", L"C:\\work\\unsafe"));
    const auto parentBefore = ListFolder(dir.substr(0, dir.rfind(L'\\')));
    for (const wchar_t* name : {L"", L"..", L".", L"C:", L"QRT50X\\..\\.."})
    {
        ASSERT_TRUE(SetSetting(L"C:\\work\\unsafe", IniKey::APPFolderName, name));
        ExpectWindowless(L"\"C:\\work\\unsafe\\setup.exe\" delpkg quiet", 1603);
        EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir)) << name;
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
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir));
}

// A deployment tool's repair: the silent uninstall, then at once the silent
// install. Every later step of the removal acts on the moved-aside folder
// only; the new installation stays whole.
TEST_F(SilentUninstall, ReinstallAtOnceIsKept)
{
    ASSERT_EQ(0, Setup(package));
    ExpectWindowless(QuietCommand(), 0);
    ASSERT_FALSE(RemovalLeftovers(dir).empty()) << "the script waits for the uninstaller's end";
    EXPECT_EQ(0, Setup(package));
    ExpectReinstallKept();
}

// A user who makes a folder of the old script's fixed name no longer turns
// the removal into one at the next restart.
TEST_F(SilentUninstall, SquattedScriptNameChangesNothing)
{
    ClearPendingDeletions();
    ASSERT_TRUE(CreateDirectoryW(L"C:\\KqUninst.bat", nullptr));
    ASSERT_EQ(0, Setup(package));
    ExpectWindowless(QuietCommand(), 0);
    EXPECT_EQ(0, Setup(package));
    // The script's backstop at the restart names the moved-aside folder and
    // nothing else.
    const std::wstring aside = L"\\??\\" + dir.substr(0, dir.rfind(L'\\')) + L"\\~rm";
    for (const std::wstring& path : PendingDeletions())
    {
        EXPECT_EQ(0u, path.find(aside)) << path;
    }
    ExpectReinstallKept();
    RemoveDirectoryW(L"C:\\KqUninst.bat");
}

// A file that another program holds open cannot go now: the moved-aside
// folder, and only it, goes at the next restart, and the exit code says so.
// (Wine moves a folder with a file open in it; Windows moves it entry by
// entry and would leave the held file in the install folder, 1603.)
TEST_F(SilentUninstall, HeldFileWaitsForTheRestartAwayFromTheReinstall)
{
    ClearPendingDeletions();
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(WriteBytes(dir + L"\\Cfg.KQ", "the application's settings"));
    HANDLE held = CreateFileW((dir + L"\\Cfg.KQ").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    ExpectWindowless(QuietCommand(), 3010);
    ExpectNothingRegistered();
    const auto leftovers = RemovalLeftovers(dir);
    ASSERT_EQ(1u, leftovers.size()) << "the moved-aside folder, no script: " << testing::PrintToString(leftovers);
    const auto pending = PendingDeletions();
    EXPECT_FALSE(pending.empty());
    for (const std::wstring& path : pending)
    {
        EXPECT_EQ(0u, path.find(L"\\??\\" + leftovers[0])) << path << " is not in the moved-aside folder";
    }

    EXPECT_EQ(0, Setup(package));
    CloseHandle(held);
    // The restart: Wine carries out the pending deletions.
    EXPECT_EQ(0, RunAndWait(L"wineboot.exe -r"));
    EXPECT_EQ(std::vector<std::wstring>{}, PendingDeletions());
    ExpectReinstallKept();
}

// Below a folder that others may change (the application's data, which an
// administrator opened to its users), nothing is left to the restart: the
// restart deletes by path with the system's rights, and a link swapped in
// meanwhile would take the deletion anywhere. A held file there stays, and
// the uninstall says it did not finish (1603). Wine keeps what a DACL grants
// Everyone (see SetFolderDacl).
TEST_F(SilentUninstall, NothingWaitsForTheRestartBelowAFolderOthersMayChange)
{
    ClearPendingDeletions();
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\Data").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\Data\\array.db", "the application's data"));
    ASSERT_TRUE(SetFolderDacl(dir + L"\\Data", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
    HANDLE held = CreateFileW((dir + L"\\Data\\array.db").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    ExpectWindowless(QuietCommand(), 1603);
    const auto leftovers = RemovalLeftovers(dir);
    ASSERT_EQ(1u, leftovers.size()) << testing::PrintToString(leftovers);
    for (const std::wstring& path : PendingDeletions())
    {
        EXPECT_EQ(std::wstring::npos, path.find(L"\\Data\\")) << path << " waits for the restart";
    }
    EXPECT_TRUE(Exists(leftovers[0] + L"\\Data\\array.db"));
    CloseHandle(held);
    SetFolderDacl(leftovers[0] + L"\\Data", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    RemoveTree(leftovers[0]);
    ClearPendingDeletions();
}

// The service tool's runs are waited for and their answers read: a tool
// that fails makes the uninstall fail, though everything else is removed.
TEST_F(SilentUninstall, FailingServiceToolIsAFailure)
{
    if (!nt6)
        GTEST_SKIP() << "the service tool runs on NT 6.x only";
    ASSERT_EQ(0, Setup(package));
    // The running service keeps its program: it moves out of the way (a
    // running program can be renamed), and the stand-in takes its place.
    // Started with one argument, the stand-in ends at once with 2.
    CreateDirectoryW(L"C:\\work", nullptr);
    CreateDirectoryW(L"C:\\work\\service", nullptr);
    ASSERT_TRUE(MoveFileExW((dir + L"\\Zerbex.exe").c_str(), L"C:\\work\\service\\Zerbex.exe", 0));
    ASSERT_TRUE(CopyFileW(HelperPath(L"hung_window.exe").c_str(), (dir + L"\\Zerbex.exe").c_str(), FALSE));
    const std::wstring log = L"C:\\service-tool.log";
    DeleteFileW(log.c_str());
    ExpectWindowless(QuietCommand() + L" log=" + log, 1603);
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    EXPECT_FALSE(Exists(dir));
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
    // The log says which step failed, with the tool's answer, and what
    // came next, in this order.
    std::string text;
    ASSERT_TRUE(ReadBytes(log, text));
    size_t at = 0;
    for (const char* line : {"Service step FAILED: stopping the service (Zerbex.exe -k): the tool answered exit code 2",
                             "Next: removing the service all the same (Zerbex.exe -u)",
                             "Service step FAILED: removing the service (Zerbex.exe -u): the tool answered exit code 2",
                             "Next: the rest of the installation is removed all the same; the service stays",
                             "Moved aside for removal: ", "Programs-list entry removed: ", "Exit code: 1603"})
    {
        at = text.find(line, at);
        EXPECT_NE(std::string::npos, at) << "no line, or not in order: " << line << "\n" << text;
        if (at == std::string::npos)
            break;
    }
    EXPECT_EQ("", TaggedFolderNamedUnexplained(text));
    DeleteFileW(log.c_str());
}

// The uninstall runs nothing from an install folder that others than the
// system may change: its service tool could be anyone's. The rest goes, and
// the answer says that a step was not done. Wine keeps what a DACL grants
// Everyone (see SetFolderDacl).
TEST_F(SilentUninstall, RunsNothingFromAFolderOthersMayChange)
{
    if (!nt6)
        GTEST_SKIP() << "the service tool runs on NT 6.x only";
    ASSERT_EQ(0, Setup(package));
    ExpectService();
    ASSERT_TRUE(SetFolderDacl(dir, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
    ExpectWindowless(QuietCommand(), 1603);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), ServiceState(kServiceName)) << "the tool was run";
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    EXPECT_FALSE(Exists(dir));
    // The running service keeps its program in the moved-aside folder.
    DeleteServiceIfPresent(kServiceName);
    EndProcesses(L"Zerbex.exe");
    for (const std::wstring& left : RemovalLeftovers(dir))
    {
        if (!DeleteFileW(left.c_str()))
            RemoveTree(left);
    }
    ClearPendingDeletions();
}

// Only an installation of ours is removed: its setup copy must be a setup
// program of this kind (its version resource says so) and the setup.ini
// beside it must name that folder. Another vendor's uninstaller, or a copy
// of ours with a setup.ini made for another folder, is left alone, and no
// install takes such a folder over.
TEST_F(SilentUninstall, OnlyAnInstallationOfOursIsRemoved)
{
    wchar_t system[MAX_PATH] = L"";
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring ours = package + L"\\setup.exe";
    const std::string namesThisFolder = SetupIniText({{IniKey::APPFolderName, "QRT50X"}});
    const struct
    {
        const char* what;
        std::wstring program;   // copied as Uninstall\setup.exe; empty: a file that is no program
        std::string ini;        // Uninstall\setup.ini; empty: none
    } cases[] = {
        {"no version resource", L"", namesThisFolder},
        {"another vendor's program", std::wstring(system) + L"\\notepad.exe", namesThisFolder},
        {"a language library of ours", package + L"\\setupENU.dll", namesThisFolder},
        {"a setup.ini made for another folder", ours, SetupIniText({{IniKey::APPFolderName, "Elsewhere"}})},
        {"no setup.ini", ours, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Clean();
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((dir + L"\\Uninstall").c_str(), nullptr));
        ASSERT_TRUE(WriteBytes(dir + L"\\data.txt", "another vendor's data"));
        const std::wstring mark = dir + L"\\Uninstall\\setup.exe";
        ASSERT_TRUE(c.program.empty() ? WriteBytes(mark, "MZ, but no program")
                                      : CopyFileW(c.program.c_str(), mark.c_str(), FALSE));
        if (!c.ini.empty())
        {
            ASSERT_TRUE(WriteBytes(dir + L"\\Uninstall\\setup.ini", c.ini));
        }
        const auto before = TreeSnapshot(dir);
        ExpectWindowless(L"\"" + package + L"\\setup.exe\" delpkg quiet", 1605);
        EXPECT_EQ(1603, Setup(package)) << "an install took the folder over";
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, TreeSnapshot(dir)));
        EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir));
    }
}

// The application is found by its program file in the install folder,
// whatever its window is titled. One that does not end when asked is never
// ended by force: the uninstall removes nothing and answers 1603, with the
// product still there; once it has ended the uninstall removes everything.
// A window of the application's title run from elsewhere is not asked.
TEST_F(SilentUninstall, ApplicationThatDoesNotEndIsNotEndedByForce)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE app = StartHungWindow(L"Strandvue - Array 1", dir + L"\\" + kAppExe);
    HANDLE elsewhere = StartHungWindow(kAppTitle);
    ASSERT_TRUE(app != nullptr && elsewhere != nullptr);
    ExpectWindowless(QuietCommand(), 1603);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(app, 0)) << "the application was ended";
    ExpectRegistered();
    ExpectShortcuts();
    ExpectService();
    EndHungWindow(app);
    // All of it as it was, but for the program file the test put in its place.
    ASSERT_TRUE(CopyFileW((package + L"\\Application\\" + kAppExe).c_str(), (dir + L"\\" + kAppExe).c_str(), FALSE));
    ExpectInstalled(package);
    ExpectWindowless(QuietCommand(), 0);
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(elsewhere, 0)) << "a program elsewhere ended";
    EndHungWindow(elsewhere);
}

// A program of the installation that nobody can ask to close (here the
// installed program file run without a window, as on another desktop or in
// another session) is never ended: the uninstall removes nothing and
// answers 1603 until it has ended. The one program setup ends is the
// service's own program that its manager lost (no window, no user): on NT 5
// here, where no tool runs that the stand-in would have to answer for.
TEST_F(SilentUninstall, OnlyALostServiceProgramIsEnded)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE app = StartHungWindow(L"-", dir + L"\\" + kAppExe);
    ASSERT_NE(nullptr, app);
    ExpectWindowless(QuietCommand(), 1603);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(app, 0)) << "it was ended";
    EXPECT_TRUE(Exists(dir + L"\\Uninstall\\setup.exe"));
    ExpectRegistered();
    EndHungWindow(app);
    ASSERT_TRUE(CopyFileW((package + L"\\Application\\" + kAppExe).c_str(), (dir + L"\\" + kAppExe).c_str(), FALSE));
    if (!nt6)
    {
        HANDLE lost = StartHungWindow(L"-", dir + L"\\Zerbex.exe");
        ASSERT_NE(nullptr, lost);
        ExpectWindowless(QuietCommand(), 0);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lost, 10000)) << "the lost service program runs on";
        CloseHandle(lost);
    }
    else
        ExpectWindowless(QuietCommand(), 0);
    EXPECT_TRUE(WaitRemovalDone(dir, 60000)) << testing::PrintToString(RemovalLeftovers(dir));
    EXPECT_FALSE(Exists(dir));
}

// An install folder that is a link is never followed: neither the install
// nor the uninstall acts on what it names, even an installation of ours.
TEST_F(SilentUninstall, LinkedInstallFolderIsNeverFollowed)
{
    // The link's target: a copy of an installation of ours, nothing running from it.
    ASSERT_EQ(0, Setup(package));
    CreateDirectoryW(L"C:\\work", nullptr);
    ASSERT_TRUE(CopyTree(dir, L"C:\\work\\target"));
    EndProcesses(kAppExe);
    DeleteServiceIfPresent(kServiceName);
    EndProcesses(L"Zerbex.exe");
    ASSERT_TRUE(RemoveTree(dir)) << testing::PrintToString(ListFolder(dir));
    ASSERT_TRUE(MakeUnixLink(dir, L"C:\\work\\target"));
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + L"\\Uninstall\\setup.exe").c_str()));
    const auto target = TreeSnapshot(L"C:\\work\\target");

    ExpectWindowless(L"\"" + package + L"\\setup.exe\" delpkg quiet", 1605);
    EXPECT_EQ(1603, Setup(package)) << "a link is a foreign folder";
    EXPECT_EQ(target, TreeSnapshot(L"C:\\work\\target"));
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir));
    EXPECT_TRUE(RemoveUnixLink(dir));
}

TEST_F(SilentUninstall, QuietWithoutDelpkgIsTheSilentInstall)
{
    ExpectWindowless(L"\"" + package + L"\\setup.exe\" -QUIET", 0);
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
    ExpectService();
}

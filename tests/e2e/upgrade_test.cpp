// Release 2.0 installed over release 1.0: all or nothing. Whatever happens
// (a copy that fails, a hard end at any moment, a folder held by another
// program), the install folder holds one whole release byte for byte, the
// Programs-list entry names it, a failure never answers 0, and the next run
// finishes the work.
#include <windows.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/upgrade_fixture.h"

// The plain upgrade: 2.0 whole in place, 1.0's image that 2.0 lacks gone,
// the files the application made carried over, nothing left beside.
TEST_F(Upgrade, ReplacesTheReleaseWholeAndKeepsTheUsersFiles)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(WriteBytes(dir + L"\\Cfg.KQ", "the user's settings"));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\Data").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\Data\\array.db", "the user's data"));
    const unsigned long long settingsId = FileId(dir + L"\\Cfg.KQ"), dataId = FileId(dir + L"\\Data\\array.db");
    ASSERT_NE(0u, settingsId);
    DeleteFileW(L"C:\\upgrade.log");
    EXPECT_EQ(0, Setup(next, L"s log=C:\\upgrade.log"));
    ExpectRelease(next);
    ExpectShortcuts();
    ExpectService();
    std::string bytes;
    EXPECT_TRUE(ReadBytes(dir + L"\\Cfg.KQ", bytes) && bytes == "the user's settings") << bytes;
    EXPECT_TRUE(ReadBytes(dir + L"\\Data\\array.db", bytes) && bytes == "the user's data") << bytes;
    // The files themselves moved, not copies: they keep their owner and
    // access entries (which Wine does not keep for us to read back).
    EXPECT_EQ(settingsId, FileId(dir + L"\\Cfg.KQ"));
    EXPECT_EQ(dataId, FileId(dir + L"\\Data\\array.db"));
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    std::string log;
    ReadBytes(L"C:\\upgrade.log", log);
    EXPECT_NE(std::string::npos, log.find("1.00.00 is replaced by 2.00.00 (an upgrade).")) << log;
    EXPECT_NE(std::string::npos, log.find("optional images skipped, not in the package")) << log;
    EXPECT_EQ(std::string::npos, log.find("Could not copy")) << log;

    // And back: the log says what it is.
    EXPECT_EQ(0, Setup(package, L"s log=C:\\upgrade.log"));
    ReadBytes(L"C:\\upgrade.log", log);
    EXPECT_NE(std::string::npos, log.find("2.00.00 is replaced by 1.00.00 (a downgrade).")) << log;
    ExpectRelease(package);
}

// A file of 2.0 that cannot be read (another program holds it without
// sharing) fails the copy half-way: 1603, 1.0 whole with its entry and its
// service, nothing left beside; once the file is free the same command
// installs 2.0.
TEST_F(Upgrade, FailedCopyLeavesTheEarlierReleaseWhole)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring held = next + L"\\Application\\" + ImageFiles[50];
    HeldFile holder(held);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(1603, Setup(next));
    holder.Release();
    ExpectRelease(package);
    ExpectShortcuts();
    ExpectService();
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());

    EXPECT_EQ(0, Setup(next));
    ExpectRelease(next);
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
}

// Setup ended hard at moments spread over a whole upgrade: right after each
// end the install folder holds 1.0 or 2.0 whole (or, inside the instant
// between the swap's two renames, neither yet: the next run finishes the
// swap), and the next run answers 0 with 2.0 whole, described, and nothing
// left; an uninstall from the ended state removes everything.
TEST_F(Upgrade, HardEndAtAnyMomentIsFinishedByTheNextRun)
{
    ASSERT_EQ(0, Setup(package));
    DWORD start = GetTickCount();
    ASSERT_EQ(0, Setup(next));
    const DWORD whole = GetTickCount() - start;
    const int kMoments = 6;
    // Each moment's runs write one log, shown when the moment failed.
    const std::wstring log = L"C:\\hard_end.log", logged = L"s log=" + log;
    for (int i = 0; i < kMoments && !HasFailure(); ++i)
    {
        const DWORD ms = whole * i / kMoments + 20;
        const bool thenUninstall = i % 3 == 2;
        SCOPED_TRACE(testing::Message() << "ended after " << ms << " ms of " << whole
                                        << (thenUninstall ? ", then uninstalled" : ""));
        DeleteFileW(log.c_str());
        ShowLogOnFailure show(log);
        ASSERT_EQ(0, Setup(package, logged)) << "1.0 again, over what the last moment left";
        ExpectRelease(package);
        long code = RunAndEndAfter(next, logged, ms);
        EXPECT_TRUE(code == -2 || code == 0) << code;
        const bool before = HoldsRelease(package), after = HoldsRelease(next);
        EXPECT_TRUE(before || after || !Exists(dir)) << "a mix of releases, or a cut file";
        if (thenUninstall)
        {
            EXPECT_EQ(0, Setup(package, L"delpkg quiet log=" + log));
            EXPECT_TRUE(WaitGone(dir, 60000));
            EXPECT_TRUE(WaitRemovalDone(dir, 60000));
            EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
            EXPECT_FALSE(Exists(DesktopLink()));
            EXPECT_EQ(0u, ServiceState(kServiceName));
            continue;
        }
        EXPECT_EQ(0, Setup(next, logged));
        ExpectRelease(next);
        ExpectShortcuts();
        ExpectService();
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    }
    DeleteFileW(log.c_str());
}

// A first install ended hard at moments spread over it: right after each
// end there is no install folder or a whole release, never a half one; the
// next run finishes the work (an install: 0, whole, described, nothing left
// beside) or removes it (an uninstall: 0 or 1605, and nothing is left: no
// folder, no entry, no shortcut).
TEST_F(Upgrade, FirstInstallEndedAtAnyMomentLeavesNoHalfInstallation)
{
    DWORD start = GetTickCount();
    ASSERT_EQ(0, Setup(package));
    const DWORD whole = GetTickCount() - start;
    const int kMoments = 4;
    for (int i = 0; i < kMoments; ++i)
    {
        const DWORD ms = whole * i / kMoments + 20;
        const bool thenUninstall = i % 2 == 1;
        SCOPED_TRACE(testing::Message() << "ended after " << ms << " ms of " << whole
                                        << (thenUninstall ? ", then uninstalled" : ""));
        long removed = Setup(package, L"delpkg quiet");
        ASSERT_TRUE(removed == 0 || removed == 1605) << removed;
        ASSERT_TRUE(WaitRemovalDone(dir, 60000));
        ASSERT_FALSE(Exists(dir)) << "never installed again";
        long code = RunAndEndAfter(package, L"s", ms);
        EXPECT_TRUE(code == -2 || code == 0) << code;
        EXPECT_TRUE(!Exists(dir) || HoldsRelease(package)) << "a half installation";
        if (thenUninstall)
        {
            long again = Setup(package, L"delpkg quiet");
            EXPECT_TRUE(again == 0 || again == 1605) << again;
            EXPECT_TRUE(WaitRemovalDone(dir, 60000));
            EXPECT_FALSE(Exists(dir));
            EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
            EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
            EXPECT_FALSE(Exists(DesktopLink()));
            EXPECT_EQ(0u, ServiceState(kServiceName));
            continue;
        }
        EXPECT_EQ(0, Setup(package));
        ExpectRelease(package);
        ExpectShortcuts();
        ExpectService();
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    }
}

// A program that has the install folder itself open without sharing its
// deletion (as a running program or an open file pins it on Windows): the
// folder cannot move, and the upgrade is refused with nothing changed and
// the earlier release running as before.
TEST_F(Upgrade, PinnedFolderIsRefusedWithNothingChanged)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE pin = CreateFileW(dir.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, pin);
    DeleteFileW(L"C:\\pinned.log");
    EXPECT_EQ(1603, Setup(next, L"s log=C:\\pinned.log"));
    CloseHandle(pin);
    ExpectRelease(package);
    ExpectShortcuts();
    ExpectService();
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    std::string log;
    ReadBytes(L"C:\\pinned.log", log);
    EXPECT_NE(std::string::npos, log.find("is in use by another program")) << log;
    EXPECT_EQ(0, Setup(next));
    ExpectRelease(next);
}

// A file of 1.0 that another program holds open without sharing: Wine moves
// the folder anyway (Windows would refuse, as above), so 2.0 is whole in
// place, and the held file goes at the next restart with the rest of 1.0's
// folder: 3010, and nothing left after the restart.
TEST_F(Upgrade, HeldFileOfTheEarlierReleaseGoesAtTheRestart)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring held = dir + L"\\Translations\\" + TranslationFiles[4];
    HeldFile holder(held);
    ASSERT_TRUE(holder.Held());
    DeleteFileW(L"C:\\restart.log");
    EXPECT_EQ(3010, Setup(next, L"s log=C:\\restart.log"));
    // Read through the holder's handle: the old file is untouched until then.
    EXPECT_FALSE(holder.Read().empty());
    holder.Release();
    ExpectRelease(next);
    std::string log;
    ReadBytes(L"C:\\restart.log", log);
    EXPECT_NE(std::string::npos, log.find("Deleted at the next restart: ")) << log;
    EXPECT_NE(std::string::npos, log.find("Exit code: 3010")) << log;
    EXPECT_EQ(0, RunAndWait(L"wineboot.exe -r"));
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    ExpectRelease(next);
}

// A program of the install folder that nobody can ask to close (no window
// on setup's desktop: here the application's file and a user's tool in the
// data folder, run without windows) counts as one that would not close: the
// upgrade changes nothing, answers 1603 and ends neither. A program of the
// same name elsewhere runs on. The one program setup may end is the
// service's own program that its manager lost: on NT 5 here, since on NT 6
// the tool at that path must answer the upgrade's -k and -u itself.
TEST_F(Upgrade, ProgramsNobodyCanAskStopItAndOnlyALostServiceIsEnded)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\Tools").c_str(), nullptr));
    const std::wstring log = L"C:\\runs_on.log";
    for (const std::wstring& program : {dir + L"\\" + kAppExe, dir + L"\\Tools\\tool.exe"})
    {
        SCOPED_TRACE(testing::PrintToString(program));
        HANDLE windowless = StartHungWindow(L"-", program);
        HANDLE elsewhere = StartHungWindow(L"elsewhere");
        ASSERT_TRUE(windowless != nullptr && elsewhere != nullptr);
        DeleteFileW(log.c_str());
        ShowLogOnFailure show(log);
        EXPECT_EQ(1603, Setup(next, L"s log=" + log));
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(windowless, 0)) << "it was ended";
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(elsewhere, 0)) << "another program was ended";
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
        std::string text;
        ReadBytes(log, text);
        EXPECT_NE(std::string::npos, text.find("Cannot be asked to close: ")) << text;
        for (HANDLE process : {windowless, elsewhere})
            EndHungWindow(process);
    }
    // 1.0 as it was, but for the program file the test put in its place.
    ASSERT_TRUE(
        CopyFileW((package + L"\\Application\\" + kAppExe).c_str(), (dir + L"\\" + kAppExe).c_str(), FALSE));
    ExpectRelease(package);
    if (nt6)
        return;
    HANDLE lost = StartHungWindow(L"-", dir + L"\\Zerbex.exe");
    ASSERT_NE(nullptr, lost);
    DeleteFileW(log.c_str());
    ShowLogOnFailure show(log);
    EXPECT_EQ(0, Setup(next, L"s log=" + log));
    ExpectRelease(next);
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lost, 10000)) << "the lost service program runs on";
    std::string text;
    ReadBytes(log, text);
    EXPECT_NE(std::string::npos, text.find("Ended a program still running from a release folder being removed: "))
        << text;
    CloseHandle(lost);
}

// The application of 1.0 that does not close when asked, found by its
// program file in the install folder whatever its window is titled: it is
// never ended by force, and the upgrade is refused before any change
// (1603, 1.0 as it was, its service running); the log and the reason name
// it. Once it has ended the same command installs 2.0.
TEST_F(Upgrade, ApplicationThatDoesNotCloseIsNotEndedByForce)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE app = StartHungWindow(L"Strandvue - Array 1", dir + L"\\" + kAppExe);
    ASSERT_NE(nullptr, app);
    DeleteFileW(L"C:\\hung.log");
    EXPECT_EQ(1603, Setup(next, L"s log=C:\\hung.log"));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(app, 0)) << "the application was ended";
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    std::string log;
    ReadBytes(L"C:\\hung.log", log);
    EXPECT_NE(std::string::npos, log.find("It did not close, and is not ended by force: ")) << log;
    EXPECT_NE(std::string::npos, log.find("did not close when asked. Close it and try again.")) << log;
    EndHungWindow(app);
    // 1.0 as it was, but for the program file the test put in its place.
    ASSERT_TRUE(CopyFileW((package + L"\\Application\\" + kAppExe).c_str(), (dir + L"\\" + kAppExe).c_str(), FALSE));
    ExpectRelease(package);
    ExpectService();
    EXPECT_EQ(0, Setup(next));
    ExpectRelease(next);
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
}

namespace {

// Waits (a minute at most) for setup to begin building the new release in
// parent: the "~up..." folder's path, or empty.
std::wstring WaitForBuildFolder(const std::wstring& parent)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(1))
    {
        for (const std::wstring& name : ListFolder(parent))
        {
            if (name.compare(0, 3, L"~up") == 0)
                return parent + L"\\" + name;
        }
    }
    return L"";
}

// A scanner (a virus scanner, an indexer) that looks into each new folder
// beside the install folder: it opens the "~up..." folder as it appears,
// without sharing its deletion, and lets go one second after the build is
// whole (its Uninstall\setup.exe is there), so the swap meets it.
struct ScanWhenBuilding
{
    std::wstring parent;
    bool heldWhole = false;   // held the folder while the whole build was there

    static DWORD WINAPI Run(void* param)
    {
        auto* self = static_cast<ScanWhenBuilding*>(param);
        const std::wstring folder = WaitForBuildFolder(self->parent);
        HANDLE held = CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder.empty() || held == INVALID_HANDLE_VALUE)
            return 0;
        for (DWORD seen = GetTickCount(); GetTickCount() - seen < 60000 && !self->heldWhole; Sleep(1))
            self->heldWhole = Exists(folder + L"\\Uninstall\\setup.exe");
        Sleep(1000);
        CloseHandle(held);
        return 0;
    }
};

}  // namespace

// The new release's folder held for a moment when the swap comes: setup
// waits for it to be let go (0, 2.0 whole), rather than give up the upgrade.
TEST_F(Upgrade, ScannerHoldingTheNewReleaseForAMomentIsWaitedFor)
{
    ASSERT_EQ(0, Setup(package));
    ScanWhenBuilding scanner{dir.substr(0, dir.rfind(L'\\'))};
    HANDLE thread = CreateThread(nullptr, 0, ScanWhenBuilding::Run, &scanner, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(0, Setup(next));
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    EXPECT_TRUE(scanner.heldWhole) << "the scanner never held the whole build";
    ExpectRelease(next);
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
}

namespace {

// The Program Files folder on a small file system of its own
// (tests/wine/run.sh --small-disk): the disk fills up for real.
class UpgradeOnSmallDisk : public Upgrade
{
protected:
    ULONGLONG FreeBytes()
    {
        ULARGE_INTEGER available = {}, total = {}, free = {};
        GetDiskFreeSpaceExW((dir.substr(0, dir.rfind(L'\\')) + L"\\").c_str(), &available, &total, &free);
        return available.QuadPart;
    }

    // Makes file bytes long.
    static bool Pad(const std::wstring& file, ULONGLONG bytes)
    {
        std::string data;
        return ReadBytes(file, data) && WriteBytes(file, data + std::string(bytes - data.size(), 'x'));
    }
};

}  // namespace

// Another program that fills the disk once setup has begun to build the new
// release beside the install folder: it waits for the "~up..." folder, then
// takes every free byte.
struct FillWhenBuilding
{
    std::wstring parent, filler;
    bool filled = false;

    static DWORD WINAPI Run(void* param)
    {
        auto* self = static_cast<FillWhenBuilding*>(param);
        if (WaitForBuildFolder(self->parent).empty())
            return 0;
        HANDLE file = CreateFileW(self->filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        static char chunk[64 * 1024];
        DWORD written = 0;
        for (DWORD size = sizeof(chunk); size >= 1; size /= 2)
        {
            while (WriteFile(file, chunk, size, &written, nullptr) && written == size)
                ;
        }
        CloseHandle(file);
        self->filled = true;
        return 0;
    }
};

// 2.0 does not fit beside 1.0: refused before any change, with the reason.
TEST_F(UpgradeOnSmallDisk, TooLittleRoomIsRefusedBeforeAnyChange)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(Pad(next + L"\\Application\\" + ImageFiles[3], FreeBytes() + 4096));
    DeleteFileW(L"C:\\space.log");
    EXPECT_EQ(1603, Setup(next, L"s log=C:\\space.log"));
    ExpectRelease(package);
    ExpectService();
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    std::string log;
    ReadBytes(L"C:\\space.log", log);
    EXPECT_NE(std::string::npos, log.find("There is not enough free space in ")) << log;
}

// Another program fills the disk while the new release is being built: the
// copy fails (error 112), 1603, 1.0 whole and no cut file anywhere; once
// there is room again the same command installs 2.0.
TEST_F(UpgradeOnSmallDisk, DiskFillingDuringTheCopyLeavesTheEarlierReleaseWhole)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
    const std::wstring filler = parent + L"\\filler.bin";
    FillWhenBuilding watch{parent, filler};
    HANDLE thread = CreateThread(nullptr, 0, FillWhenBuilding::Run, &watch, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    DeleteFileW(L"C:\\full.log");
    long code = Setup(next, L"s log=C:\\full.log");
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    ASSERT_TRUE(watch.filled) << "the build folder was never seen";
    EXPECT_EQ(1603, code);
    ExpectRelease(package);
    ExpectService();
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    std::string log;
    ReadBytes(L"C:\\full.log", log);
    EXPECT_NE(std::string::npos, log.find("error 112")) << log;

    ASSERT_TRUE(DeleteFileW(filler.c_str()));
    EXPECT_EQ(0, Setup(next));
    ExpectRelease(next);
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
}

// A power cut during an upgrade, in a scenario of several runs
// (tests/wine/power_cut.sh): Prepare installs 1.0 and measures a whole
// upgrade; the script starts the upgrade and ends every Windows process of
// the prefix at once at a moment of it; AfterTheCut looks at what is left,
// lets the next run finish the work, and puts 1.0 back for the next moment.
class PowerCut : public Upgrade
{
};

TEST_F(PowerCut, Prepare)
{
    ASSERT_TRUE(keepState) << "run by tests/wine/power_cut.sh";
    Clean();
    RemoveTree(kKeptNextRelease);
    ASSERT_TRUE(CopyTree(package, kKeptNextRelease));
    MakeNextRelease(kKeptNextRelease);
    ASSERT_EQ(0, Setup(package));
    DWORD start = GetTickCount();
    ASSERT_EQ(0, Setup(next));
    ASSERT_TRUE(WriteBytes(L"C:\\upgrade-ms.txt", std::to_string(GetTickCount() - start)));
    ASSERT_EQ(0, Setup(package));
    ExpectRelease(package);
}

TEST_F(PowerCut, AfterTheCut)
{
    ASSERT_TRUE(keepState) << "run by tests/wine/power_cut.sh";
    EXPECT_TRUE(HoldsRelease(package) || HoldsRelease(next) || !Exists(dir))
        << "a mix of releases, or a cut file";
    EXPECT_EQ(0, Setup(next));
    ExpectRelease(next);
    ExpectShortcuts();
    ExpectService();
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    ASSERT_EQ(0, Setup(package)) << "1.0 again, for the next moment";
}

// The product renamed between releases: what 1.0 made outside its folder
// under its own name (the desktop shortcut, the Start-menu group, the Run
// value) goes with the upgrade, by 1.0's names; 2.0's are made; the
// uninstall then leaves nothing of either name.
TEST_F(Upgrade, RenamedProductLeavesNothingOfTheEarlierName)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(SetSetting(next, IniKey::AppName, L"Tidewell"));
    const std::wstring newLink = SpecialFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\Tidewell.lnk";
    const std::wstring newGroup = SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + L"\\Tidewell";
    std::wstring run;
    EXPECT_EQ(0, Setup(next));
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_FALSE(Exists(Group()));
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Run", kAppTitle, run, KEY_WOW64_64KEY)) << run;
    EXPECT_TRUE(Exists(newLink));
    EXPECT_EQ((std::vector<std::wstring>{L"Tidewell.lnk", L"Uninstall.lnk"}), ListFolder(newGroup));
    EXPECT_EQ(!nt6, ReadRegString(HKEY_LOCAL_MACHINE, base + L"Run", L"Tidewell", run, KEY_WOW64_64KEY));

    EXPECT_EQ(0, Setup(next, L"delpkg quiet"));
    EXPECT_TRUE(WaitRemovalDone(dir, 60000));
    for (const std::wstring& made : {DesktopLink(), Group(), newLink, newGroup})
        EXPECT_FALSE(Exists(made)) << made;
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Run", L"Tidewell", run, KEY_WOW64_64KEY)) << run;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    DeleteFileW(newLink.c_str());
    RemoveTree(newGroup);
}

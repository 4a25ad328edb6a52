// What the next run does with each state an ended run can leave beside the
// install folder, built by hand on the disk: every kind of run that can
// meet it (a silent install of 2.0 or of 1.0, the silent uninstall, the
// wizard opened and cancelled) ends with one whole release, the user's file
// in it and the entry naming it, or with nothing at all after an uninstall;
// the log names what the recovery did, and nothing tagged is left.
#include <windows.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/e2e/upgrade_fixture.h"

namespace {

const wchar_t kStateLog[] = L"C:\\states.log";
const wchar_t kUsersFile[] = L"settings.cfg";
const char kUsersBytes[] = "the user's settings";

enum class Left
{
    OneWithWholeBuild,       // 1.0 in place, a whole "~up" 2.0 beside it
    EarlierAndWholeBuild,    // no install folder: "~ol" 1.0 and a whole "~up" 2.0
    EarlierOnly,             // no install folder: "~ol" 1.0
    EarlierAndCutBuild,      // no install folder: "~ol" 1.0 and a cut "~up"
    TwoWithEarlier,          // 2.0 in place, "~ol" 1.0 beside it
    OneWithCutBuild,         // 1.0 in place, a cut "~up" beside it
    CutInstallFolder,        // 1.0 in place without its mark (a scanner took it, a run was ended)
    CutEarlierOnly,          // no install folder: "~ol" 1.0 without its mark (an install over a cut folder, cut)
    StrandedMark,            // an earlier release's uninstall cut between its identity and its mark:
                             // the install folder holds only Uninstall\setup.exe, "~rm" the rest
};

enum class Meeting
{
    InstallTwo,
    InstallOne,
    Uninstall,
    WizardCancelled,
};

struct Case
{
    Left left;
    const char* what;
    const char* recovery;    // the log's recovery line, for a run that installs
    const char* onUninstall; // ... and for the uninstall
    bool twoAfterWizard;     // the wizard's recovery leaves 2.0 in place (else 1.0)
    bool wholeAfterWizard = true;   // ... whole (else cut, as it was, the user's file in it)
    bool usersFileKept = true;      // an install keeps the user's file (else it went with an uninstall)
    const char* onWizard = nullptr; // the log's line for the wizard, when not the recovery's ("": none)
};

const Case kCases[] = {
    {Left::OneWithWholeBuild, "1.0 in place and a whole build of 2.0", "had built a whole release",
     "was building a release", true},
    {Left::EarlierAndWholeBuild, "cut between the swap's renames", "was swapping releases",
     "was swapping releases", true},
    {Left::EarlierOnly, "cut while putting 1.0 back", "putting the earlier release back",
     "putting the earlier release back", false},
    {Left::EarlierAndCutBuild, "1.0 aside and a cut build", "putting the earlier release back",
     "putting the earlier release back", false},
    {Left::TwoWithEarlier, "2.0 in place and 1.0 aside", "had put its release in place",
     "had put its release in place", true},
    {Left::OneWithCutBuild, "1.0 in place and a cut build", "was building a release", "was building a release",
     false},
    {Left::CutInstallFolder, "1.0 in place without its mark", "Carried: settings.cfg", "is removed as installed", false,
     false, true, ""},
    {Left::CutEarlierOnly, "1.0 aside without its mark", "putting the earlier release back", "is removed as installed",
     false, false},
    {Left::StrandedMark, "an uninstall cut between identity and mark", "left its setup program",
     "left its setup program", false, true, false},
};

class RecoveryStates : public Upgrade
{
protected:
    // Builds the state: 1.0 installed for real with a file of the user's in
    // it, then changed by hand to what the ended run left. The user's file
    // lies in the release that holds it: 1.0's until the data is carried.
    void Leave(Left left)
    {
        ASSERT_EQ(0, Setup(package));
        ASSERT_TRUE(WriteBytes(dir + L"\\" + kUsersFile, kUsersBytes));
        switch (left)
        {
        case Left::OneWithWholeBuild:
            BuildRelease(Beside(L"~up0badc0de"), next, true);
            break;
        case Left::EarlierAndWholeBuild:
            MoveInstalledAside(L"~ol0badc0df");
            BuildRelease(Beside(L"~up0badc0de"), next, true);
            break;
        case Left::EarlierOnly:
            MoveInstalledAside(L"~ol0badc0df");
            break;
        case Left::EarlierAndCutBuild:
            MoveInstalledAside(L"~ol0badc0df");
            BuildRelease(Beside(L"~up0badc0de"), next, false);
            break;
        case Left::TwoWithEarlier:
            MoveInstalledAside(L"~ol0badc0df");
            BuildRelease(dir, next, true);
            break;
        case Left::OneWithCutBuild:
            BuildRelease(Beside(L"~up0badc0de"), next, false);
            break;
        case Left::CutInstallFolder:
            ASSERT_TRUE(DeleteFileW((dir + L"\\Uninstall\\setup.exe").c_str()));
            break;
        case Left::CutEarlierOnly:
            ASSERT_TRUE(DeleteFileW((dir + L"\\Uninstall\\setup.exe").c_str()));
            MoveInstalledAside(L"~ol0badc0df");
            break;
        case Left::StrandedMark:
            MoveInstalledAside(L"~rm0badc0de");
            ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr) &&
                        CreateDirectoryW((dir + L"\\Uninstall").c_str(), nullptr));
            ASSERT_TRUE(MoveFileExW(Beside(L"~rm0badc0de\\Uninstall\\setup.exe").c_str(),
                                    (dir + L"\\Uninstall\\setup.exe").c_str(), 0));
            break;
        }
    }

    // Starts the install wizard of 1.0 and cancels it once it shows.
    long OpenWizardAndCancel()
    {
        HANDLE process = StartProgram(L"\"" + package + L"\\setup.exe\" log=" + kStateLog);
        if (process == nullptr)
            return -1;
        HWND dialog = WaitForWindow(L"Strandvue - Installation Wizard", 60000);
        // Clicked once it shows, as a person can: the window has its title
        // while it is still being made, and a click on a hidden button is lost.
        for (int i = 0; i < 600 && dialog != nullptr && !IsWindowVisible(dialog); ++i)
            Sleep(100);
        Sleep(300);
        DWORD_PTR result = 0;
        if (dialog != nullptr)
            SendMessageTimeoutW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        long code = -2;
        if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
        {
            DWORD exitCode = 0;
            GetExitCodeProcess(process, &exitCode);
            code = static_cast<long>(exitCode);
        }
        else
            TerminateProcess(process, 1);
        CloseHandle(process);
        return dialog != nullptr ? code : -3;
    }

    long Meet(Meeting run)
    {
        const std::wstring logged = std::wstring(L" log=") + kStateLog;
        switch (run)
        {
        case Meeting::InstallTwo: return Setup(next, L"s" + logged);
        case Meeting::InstallOne: return Setup(package, L"s" + logged);
        case Meeting::Uninstall: return Setup(package, L"delpkg quiet" + logged);
        case Meeting::WizardCancelled: return OpenWizardAndCancel();
        }
        return -1;
    }
};

const char* NameOf(Meeting run)
{
    switch (run)
    {
    case Meeting::InstallTwo: return "a silent install of 2.0";
    case Meeting::InstallOne: return "a silent install of 1.0";
    case Meeting::Uninstall: return "the silent uninstall";
    case Meeting::WizardCancelled: return "the wizard, cancelled";
    }
    return "";
}

}  // namespace

TEST_F(RecoveryStates, EveryRunKeepsTheUsersFileAndLeavesOneWholeRelease)
{
    for (const Case& c : kCases)
    {
        for (Meeting run : {Meeting::InstallTwo, Meeting::InstallOne, Meeting::Uninstall, Meeting::WizardCancelled})
        {
            SCOPED_TRACE(testing::Message() << c.what << ", met by " << NameOf(run));
            CleanInstallation();
            for (const std::wstring& name : Leftovers())
                RemoveTree(Beside(name));
            DeleteFileW(kStateLog);
            ShowLogOnFailure show(kStateLog);
            Leave(c.left);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(0, Meet(run));
            std::string log;
            ReadBytes(kStateLog, log);
            const char* line = run == Meeting::Uninstall ? c.onUninstall
                               : run == Meeting::WizardCancelled && c.onWizard != nullptr ? c.onWizard
                                                                                          : c.recovery;
            EXPECT_NE(std::string::npos, log.find(line)) << line;
            if (run == Meeting::Uninstall)
            {
                EXPECT_TRUE(WaitRemovalDone(dir, 60000));
                EXPECT_FALSE(Exists(dir));
                EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
                EXPECT_FALSE(Exists(DesktopLink()));
                EXPECT_EQ(0u, ServiceState(kServiceName));
            }
            else if (run == Meeting::WizardCancelled && c.left == Left::StrandedMark)
            {
                EXPECT_FALSE(Exists(dir)) << "the removal was not finished";
            }
            else if (run == Meeting::WizardCancelled && !c.wholeAfterWizard)
            {
                // Nothing was asked of it: the cut release stays as it was,
                // for the next install or uninstall.
                EXPECT_TRUE(Exists(dir + L"\\Uninstall\\setup.ini"));
                std::string bytes;
                EXPECT_TRUE(ReadBytes(dir + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes)
                    << "the user's file is gone";
            }
            else
            {
                const bool two = run == Meeting::InstallTwo || (run == Meeting::WizardCancelled && c.twoAfterWizard);
                ExpectRelease(two ? next : package);
                ExpectShortcuts();
                ExpectService();
                std::string bytes;
                EXPECT_EQ(c.usersFileKept, ReadBytes(dir + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes)
                    << "the user's file";
            }
            EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
            if (HasFailure())
                return;   // one failing row at a time: its log is above
        }
    }
}

// A setup file that another program holds open without sharing (a scanner,
// a backup tool) tells nothing: a run that meets it changes nothing and
// answers 1603, never "not installed" (1605) and never 0.
TEST_F(RecoveryStates, HeldSetupFileEndsTheRunWithNothingChanged)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(WriteBytes(dir + L"\\" + kUsersFile, kUsersBytes));
    struct Held
    {
        std::wstring file;
        const wchar_t* args;
    };
    const Held kHeld[] = {
        {dir + L"\\Uninstall\\setup.ini", L"delpkg quiet"},
        {dir + L"\\Uninstall\\setup.ini", L"s"},
        {dir + L"\\Uninstall\\setup.exe", L"delpkg quiet"},
    };
    for (const Held& held : kHeld)
    {
        SCOPED_TRACE(testing::Message() << held.file << " held, " << held.args);
        HeldFile holder(held.file);
        ASSERT_TRUE(holder.Held());
        EXPECT_EQ(1603, Setup(next, held.args));
        holder.Release();
        ExpectRelease(package);
        ExpectShortcuts();
        std::string bytes;
        EXPECT_TRUE(ReadBytes(dir + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes);
    }
    // And a held setup file of 1.0 aside, in a state the recovery must act on.
    MoveInstalledAside(L"~ol0badc0df");
    HeldFile holder(Beside(L"~ol0badc0df\\Uninstall\\setup.ini"));
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(1603, Setup(next, L"s"));
    EXPECT_EQ(1603, Setup(next, L"delpkg quiet"));
    holder.Release();
    EXPECT_TRUE(Exists(Beside(L"~ol0badc0df\\") + kUsersFile));
    EXPECT_EQ(0, Setup(next, L"s"));
    ExpectRelease(next);
    std::string bytes;
    EXPECT_TRUE(ReadBytes(dir + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes);
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
}

// A tagged folder that holds files but no identity of ours (a run of an
// earlier release ended it so, or other software named it so), or one that
// others than the system may change (what looks like an ended run's folder
// may be a plant, to be removed with setup's rights), is nobody's to
// remove: every run keeps it, and the log names it. Wine keeps what a DACL
// grants Everyone (see SetFolderDacl).
TEST_F(RecoveryStates, TaggedFoldersNotProvenOursAreKept)
{
    const std::wstring stray = Beside(L"~rm0badc0de");
    ASSERT_TRUE(CreateDirectoryW(stray.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(stray + L"\\" + kUsersFile, kUsersBytes));
    const std::wstring planted = Beside(L"~rm0badc0df");
    BuildRelease(planted, package, true);
    ASSERT_TRUE(WriteBytes(planted + L"\\" + kUsersFile, kUsersBytes));
    ASSERT_TRUE(SetFolderDacl(planted, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
    DeleteFileW(kStateLog);
    ShowLogOnFailure show(kStateLog);
    EXPECT_EQ(0, Setup(package, std::wstring(L"s log=") + kStateLog));
    EXPECT_EQ(0, Setup(package, std::wstring(L"delpkg quiet log=") + kStateLog));
    for (const std::wstring& folder : {stray, planted})
    {
        std::string bytes;
        EXPECT_TRUE(ReadBytes(folder + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes) << folder;
    }
    std::string log;
    ReadBytes(kStateLog, log);
    EXPECT_NE(std::string::npos, log.find("Kept: ")) << log;
    EXPECT_NE(std::string::npos, log.find("Kept, not read: ")) << log;
    SetFolderDacl(planted, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    RemoveTree(stray);
    RemoveTree(planted);
}

// A file of the user's whose name the new release also ships (here 2.0's
// program takes the name of a file the user made in 1.0's folder): the
// upgrade keeps both, the release's under the name and the user's beside it
// under a name the log gives. So does the recovery of an upgrade cut between
// its swap and its carry: the entry then names 2.0.
TEST_F(RecoveryStates, NameOfTheUsersFileThatTheNewReleaseShips)
{
    const std::wstring renamed = L"C:\\work\\renamed";
    CreateDirectoryW(L"C:\\work", nullptr);
    ASSERT_TRUE(CopyTree(next, renamed));
    ASSERT_TRUE(MoveFileExW((renamed + L"\\Application\\" + kAppExe).c_str(),
                            (renamed + L"\\Application\\Tolvane.exe").c_str(), 0));
    ASSERT_TRUE(SetSetting(renamed, IniKey::APPFileName, L"Tolvane.exe"));
    for (bool cutBeforeCarry : {false, true})
    {
        SCOPED_TRACE(cutBeforeCarry ? "cut between the swap and the carry" : "an upgrade");
        CleanInstallation();
        DeleteFileW(kStateLog);
        ShowLogOnFailure show(kStateLog);
        ASSERT_EQ(0, Setup(package));
        ASSERT_TRUE(WriteBytes(dir + L"\\Tolvane.exe", kUsersBytes));
        if (cutBeforeCarry)
        {
            MoveInstalledAside(L"~ol0badc0df");
            BuildRelease(dir, renamed, true);   // its layout by the sample's program name: the program by hand
            ASSERT_TRUE(CopyFileW((renamed + L"\\Application\\Tolvane.exe").c_str(), (dir + L"\\Tolvane.exe").c_str(),
                                  FALSE));
        }
        EXPECT_EQ(0, Setup(renamed, std::wstring(L"s log=") + kStateLog));
        EXPECT_TRUE(SameBytes(dir + L"\\Tolvane.exe", renamed + L"\\Application\\Tolvane.exe"));
        std::string bytes;
        EXPECT_TRUE(ReadBytes(dir + L"\\Tolvane.exe (1.00.00)", bytes) && bytes == kUsersBytes)
            << testing::PrintToString(ListFolder(dir));
        std::wstring version;
        ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"DisplayVersion", version, KEY_WOW64_64KEY);
        EXPECT_EQ(L"2.00.00", version);
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
        std::string log;
        ReadBytes(kStateLog, log);
        EXPECT_NE(std::string::npos, log.find("Carried beside: Tolvane.exe as ")) << log;
        if (HasFailure())
            return;
    }
}

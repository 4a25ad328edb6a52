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
            EXPECT_NE(std::string::npos, log.find(run == Meeting::Uninstall ? c.onUninstall : c.recovery));
            if (run == Meeting::Uninstall)
            {
                EXPECT_TRUE(WaitRemovalDone(dir, 60000));
                EXPECT_FALSE(Exists(dir));
                EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
                EXPECT_FALSE(Exists(DesktopLink()));
                EXPECT_EQ(0u, ServiceState(kServiceName));
            }
            else
            {
                const bool two = run == Meeting::InstallTwo || (run == Meeting::WizardCancelled && c.twoAfterWizard);
                ExpectRelease(two ? next : package);
                ExpectShortcuts();
                ExpectService();
                std::string bytes;
                EXPECT_TRUE(ReadBytes(dir + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes)
                    << "the user's file is gone";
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

// Setup started with the token a standard user has (or an administrator
// whose elevation prompt is off): the Administrators group there for deny
// only, as in the platform's filtered token. Wine enforces no file rights,
// so the writes would succeed here; what shows is that setup checks before
// it writes anything. The wizard on NT 6.x asks once for elevation (under
// Wine the elevation verb starts the same restricted token again), then
// says that administrator rights are needed; it never asks twice.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/install_fixture.h"

namespace {

// Starts commandLine with this process's token, the Administrators group
// set to deny only. Returns the process, or null.
HANDLE StartAsStandardUser(const std::wstring& commandLine)
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own))
        return nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(administrators);
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
    SID_AND_ATTRIBUTES denyOnly = {administrators, 0};
    HANDLE restricted = nullptr;
    BOOL made = CreateRestrictedToken(own, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted);
    CloseHandle(own);
    if (!made)
        return nullptr;
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessAsUserW(restricted, nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process);
    CloseHandle(restricted);
    if (!started)
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

long ExitCodeOf(HANDLE process, DWORD timeoutMs = 120000)
{
    long code = -2;
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0)
    {
        DWORD exitCode = 0;
        GetExitCodeProcess(process, &exitCode);
        code = static_cast<long>(exitCode);
    }
    CloseHandle(process);
    return code;
}

class Rights : public InstallFixture
{
protected:
    long RunAsStandardUser(const std::wstring& args)
    {
        HANDLE process = StartAsStandardUser(L"\"" + package + L"\\setup.exe\" " + args);
        return process != nullptr ? ExitCodeOf(process) : -1;
    }
};

}  // namespace

// The silent runs: 1603 before anything changes, and the log says why.
TEST_F(Rights, SilentRunsWithoutAdministratorRightsChangeNothing)
{
    const std::wstring log = L"C:\\rights.log";
    DeleteFileW(log.c_str());
    const auto before = DriveC({log});
    EXPECT_EQ(1603, RunAsStandardUser(L"s log=" + log));
    EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC({log})));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    std::string bytes;
    ReadBytes(log, bytes);
    EXPECT_NE(std::string::npos, bytes.find("administrator rights are needed")) << bytes;

    // Installed by an administrator: a standard user's uninstall leaves all of it.
    ASSERT_EQ(0, Setup(package));
    EXPECT_EQ(1603, RunAsStandardUser(L"delpkg quiet log=" + log));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
    DeleteFileW(log.c_str());
}

// The wizard: on NT 6.x it asks for elevation once (the same program and
// arguments, marked), and its exit code is that run's; a run that still
// has no rights (here: the elevation verb starts the same token again)
// says so in a box and ends with 1603. On NT 5.x the box comes at once.
TEST_F(Rights, WizardWithoutAdministratorRightsSaysSoOnce)
{
    const std::wstring log = L"C:\\rights.log";
    DeleteFileW(log.c_str());
    HANDLE process = StartAsStandardUser(L"\"" + package + L"\\setup.exe\" log=" + log);
    ASSERT_NE(nullptr, process);
    HWND box = WaitForWindow(L"Strandvue Setup", 60000);
    ASSERT_NE(nullptr, box) << "no box says that administrator rights are needed";
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        text += WindowText(child) + L"\n";
    EXPECT_NE(std::wstring::npos, text.find(L"administrator rights")) << text;
    const std::wstring artifacts = Env(L"E2E_ARTIFACTS");
    if (!artifacts.empty())
    {
        CreateDirectoryW(artifacts.substr(0, artifacts.find_last_of(L"/\\")).c_str(), nullptr);
        CreateDirectoryW(artifacts.c_str(), nullptr);
        Sleep(250);
        const std::wstring shot = artifacts + L"\\rights-" + (nt6 ? L"nt6" : L"nt5") + L"-needs-administrator.bmp";
        EXPECT_TRUE(SaveScreenshot(shot)) << shot;
    }
    EXPECT_EQ(nt6 ? 2 : 1, CountProcesses(L"setup.exe")) << "NT 6.x: the first run waits for the elevated one";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(1603, ExitCodeOf(process));
    EXPECT_EQ(nullptr, FindWindowW(nullptr, L"Strandvue Setup")) << "asked twice";
    EXPECT_FALSE(Exists(dir));
    std::string bytes;
    ReadBytes(log, bytes);
    EXPECT_EQ(nt6, bytes.find("Asking for administrator rights") != std::string::npos) << bytes;
    DeleteFileW(log.c_str());
}

// A standard user takes the guard's names first and holds them, with the
// platform's default descriptor or one that denies everybody: that is no
// setup of ours, and an administrator's run goes on (the log says which
// names it passed over). Only a setup of ours answers 1618.
TEST_F(Rights, GuardNamesTakenByAStandardUserStopNoRun)
{
    const wchar_t* descriptors[] = {L"-", L"D:P(D;;GA;;;WD)"};
    for (const wchar_t* sddl : descriptors)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(sddl)));
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"SquatterReady");
        ASSERT_NE(nullptr, ready);
        HANDLE squatter = StartAsStandardUser(L"\"" + HelperPath(L"guard_squatter.exe") +
                                              L"\" SquatterReady " + sddl + L" Global\\Strandvue Strandvue");
        ASSERT_NE(nullptr, squatter);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 60000)) << "the squatter did not take the names";
        const std::wstring log = L"C:\\squatted.log";
        DeleteFileW(log.c_str());
        EXPECT_EQ(0, Setup(package, L"s log=" + log));
        ExpectInstalled(package);
        EXPECT_EQ(0, Setup(dir + L"\\Uninstall", L"delpkg quiet"));
        std::string text;
        ReadBytes(log, text);
        EXPECT_NE(std::string::npos, text.find("passed over (no setup of ours holds them): Global\\Strandvue, "
                                               "Strandvue"))
            << text;
        // A setup of ours beside the squatter: the next name of the row.
        HANDLE ours = HoldGuardAsSetup(L"Global\\Strandvue.2");
        ASSERT_NE(nullptr, ours);
        EXPECT_EQ(1618, Setup(package, L"s"));
        CloseHandle(ours);
        TerminateProcess(squatter, 0);
        CloseHandle(squatter);
        CloseHandle(ready);
        DeleteFileW(log.c_str());
        WaitRemovalDone(dir, 120000);
    }
}

// The run that the elevation prompt starts ("elevated") is an
// administrator's, maybe of another account: a log on another computer,
// named by the run before it, is refused by its text before anything
// touches the share (1622, nothing done). A log on this computer is used.
TEST_F(Rights, ElevatedRunSignsInToNoHostTheRunBeforeItNamed)
{
    for (const wchar_t* share : {L"\\\\loghost\\share\\setup.log", L"\\\\?\\UNC\\loghost\\share\\setup.log",
                                 L"\\\\127.0.0.1\\c$\\setup.log"})
    {
        EXPECT_EQ(1622, Setup(package, std::wstring(L"s elevated log=") + share)) << share;
        EXPECT_FALSE(Exists(dir));
    }
    const std::wstring log = L"C:\\elevated.log";
    DeleteFileW(log.c_str());
    EXPECT_EQ(0, Setup(package, L"s elevated log=" + log));
    ExpectInstalled(package);
    EXPECT_TRUE(Exists(log));
    DeleteFileW(log.c_str());
}

#include "engine/outside/process.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <thread>

#include "tests/support/windows_side.h"

TEST(ComposeCommandLine, RoundTripsThroughTheSplitter)
{
    const struct { const wchar_t* program; const wchar_t* args; } cases[] = {
        {L"C:\\Program Files (x86)\\QRT50X\\Zerbex.exe", L"-k"},
        {L"C:\\Program Files\\QRT50X\\Uninstall\\setup.exe", L"delpkg"},
        {L"C:\\Program Files\\QRT50X\\DORiveZavuv.exe", nullptr},
        {L"C:\\a b\\c d\\e f.exe", L"min"},
    };
    for (const auto& c : cases)
    {
        wchar_t line[MAX_PATH];
        ASSERT_TRUE(ComposeCommandLine(line, c.program, c.args)) << c.program;
        int count = 0;
        wchar_t** argv = CommandLineToArgvW(line, &count);
        ASSERT_NE(nullptr, argv);
        ASSERT_EQ(c.args ? 2 : 1, count) << line;
        EXPECT_STREQ(c.program, argv[0]);
        if (c.args)
        {
            EXPECT_STREQ(c.args, argv[1]);
        }
        LocalFree(argv);
    }
}

TEST(ComposeCommandLine, Refusals)
{
    wchar_t line[MAX_PATH] = L"poison";
    EXPECT_FALSE(ComposeCommandLine(line, L"C:\\a\"b.exe", L"-i"));
    EXPECT_STREQ(L"", line);
    EXPECT_FALSE(ComposeCommandLine(line, L"C:\\folder\\", nullptr));
    EXPECT_FALSE(ComposeCommandLine(line, L"", nullptr));
    std::wstring longPath = L"C:\\" + std::wstring(MAX_PATH - 8, L'x');   // fits alone, not with quotes and -k
    EXPECT_FALSE(ComposeCommandLine(line, longPath.c_str(), L"-k"));
    EXPECT_STREQ(L"", line);
}

TEST(LaunchProcess, StartsAndReportsFailure)
{
    std::wstring program = HelperPath(L"hung_window.exe");
    wchar_t line[MAX_PATH];
    const std::wstring folder = Env(L"TEST_HELPER_DIR");
    ASSERT_TRUE(ComposeCommandLine(line, program.c_str(), L"LaunchProcessProbe 3"));
    ASSERT_TRUE(LaunchProcess(line, folder.c_str(), true));
    EXPECT_NE(nullptr, WaitForWindow(L"LaunchProcessProbe", 10000)) << "the started program made no window";

    wchar_t missing[] = L"\"C:\\no such folder\\nothing.exe\"";
    EXPECT_FALSE(LaunchProcess(missing, folder.c_str(), true));
    // No working folder, or one that does not exist: nothing starts, rather
    // than a program working in whatever folder setup has.
    const wchar_t* folders[] = {nullptr, L"", L"C:\\no such folder"};
    for (const wchar_t* workingFolder : folders)
    {
        ASSERT_TRUE(ComposeCommandLine(line, program.c_str(), L"LaunchProcessNoFolder 3"));
        EXPECT_FALSE(LaunchProcess(line, workingFolder, true)) << (workingFolder ? workingFolder : L"(null)");
    }
    EXPECT_EQ(nullptr, WaitForWindow(L"LaunchProcessNoFolder", 1000));
}

namespace {

// A folder of its own under the temporary folder, with a copy of helper in
// it; the copy's path.
std::wstring CopyInto(const std::wstring& folder, const wchar_t* helper)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + folder;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring copy = dir + L"\\" + helper;
    return CopyFileW(HelperPath(helper).c_str(), copy.c_str(), FALSE) ? copy : L"";
}

HANDLE Start(const std::wstring& program, const std::wstring& args)
{
    return StartProgram(L"\"" + program + L"\" " + args);
}

}  // namespace

// The programs of a folder are found by their program file, whatever their
// windows are titled: one that closes when asked has ended when the call
// returns; one that does not answer is left running, named, never ended;
// one of the same title elsewhere is not asked.
TEST(CloseProgramsRunningFrom, AsksWhatRunsFromTheFolderAndEndsNothing)
{
    HANDLE gateOpen = CreateEventW(nullptr, TRUE, TRUE, L"CloseProgramsGate");
    const std::wstring closing = CopyInto(L"closes", L"closing_gate.exe");
    const std::wstring hung = CopyInto(L"hangs", L"hung_window.exe");
    ASSERT_FALSE(closing.empty() || hung.empty());
    HANDLE closes = Start(closing, L"\"Strandvue - Array 1\" CloseProgramsGate");
    HANDLE hangs = Start(hung, L"Hangs 60");
    HANDLE elsewhere = Start(HelperPath(L"hung_window.exe"), L"\"Strandvue - Array 1\" 60");
    ASSERT_TRUE(closes != nullptr && hangs != nullptr && elsewhere != nullptr);
    ASSERT_NE(nullptr, WaitForWindow(L"Hangs", 10000));
    for (int i = 0; i < 100 && CountProcesses(L"closing_gate.exe") == 0; ++i)
        Sleep(50);
    Sleep(500);   // the gate's window is made

    wchar_t stillRunning[MAX_PATH] = L"poison";
    const std::wstring closesFolder = closing.substr(0, closing.rfind(L'\\'));
    EXPECT_TRUE(CloseProgramsRunningFrom(closesFolder.c_str(), stillRunning));
    EXPECT_STREQ(L"", stillRunning);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(closes, 0)) << "the program that closes when asked runs on";
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(elsewhere, 0)) << "a program elsewhere ended";

    const DWORD start = GetTickCount();
    const std::wstring hangsFolder = hung.substr(0, hung.rfind(L'\\'));
    EXPECT_FALSE(CloseProgramsRunningFrom(hangsFolder.c_str(), stillRunning));
    EXPECT_LT(GetTickCount() - start, 20000u) << "setup waited on a window that never answers";
    EXPECT_TRUE(_wcsicmp(hung.c_str(), stillRunning) == 0) << stillRunning;
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(hangs, 0)) << "ended by force";

    // Nothing runs from an empty name or a folder without programs.
    EXPECT_TRUE(CloseProgramsRunningFrom(L"", stillRunning));
    for (HANDLE process : {closes, hangs, elsewhere})
    {
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
    CloseHandle(gateOpen);
}

// The application starts as the signed-in user: the desktop shell's account
// in setup's session, through its token, or with setup's own token only
// where setup's user is that user. Never as a service account, never in
// another session. The decision is tested on the accounts and sessions the
// platform gives: this process's token, and the service accounts' SIDs.
TEST(ChooseLaunchWay, OnlyTheSignedInUserOfSetupsSession)
{
    HANDLE token = nullptr;
    DWORD size = 0;
    DWORD session = 0;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    ASSERT_TRUE(GetTokenInformation(token, TokenSessionId, &session, sizeof(session), &size));
    CloseHandle(token);
    SidBuffer ownUser = OwnUserSid();
    PSID user = ownUser.get();
    SidBuffer system = WellKnownSid(WinLocalSystemSid);
    SidBuffer localService = WellKnownSid(WinLocalServiceSid);
    SidBuffer networkService = WellKnownSid(WinNetworkServiceSid);
    SidBuffer administrators = WellKnownSid(WinBuiltinAdministratorsSid);
    const struct
    {
        const char* what;
        bool shellFound;
        PSID shellUser;
        DWORD shellSession;
        PSID ownUser;
        bool tokenLaunch;
        LaunchWay expected;
    } cases[] = {
        {"the user's shell", true, user, session, user, true, LaunchWay::AsShellUser},
        {"the user's shell, setup another account (over the shoulder)", true, user, session, administrators.get(),
         true, LaunchWay::AsShellUser},
        {"NT 5, setup runs as the shell's user", true, user, session, user, false, LaunchWay::Directly},
        {"NT 5, setup runs as another account (Run as)", true, user, session, administrators.get(), false,
         LaunchWay::NotStarted},
        {"NT 5, a SYSTEM agent beside the user's shell", true, user, session, system.get(), false,
         LaunchWay::NotStarted},
        {"a shell of another session", true, user, session + 1, user, true, LaunchWay::NotStarted},
        {"the system's desktop", true, system.get(), session, system.get(), true, LaunchWay::NotStarted},
        {"the system's desktop, NT 5", true, system.get(), session, system.get(), false, LaunchWay::NotStarted},
        {"LocalService", true, localService.get(), session, localService.get(), true, LaunchWay::NotStarted},
        {"NetworkService", true, networkService.get(), session, networkService.get(), false,
         LaunchWay::NotStarted},
        {"no shell, or one that ended before it was opened", false, nullptr, session, user, true,
         LaunchWay::NotStarted},
        {"a shell whose account cannot be read", true, nullptr, session, user, true, LaunchWay::NotStarted},
    };
    for (const auto& c : cases)
    {
        const LaunchFacts facts = {c.shellFound, c.shellUser, c.shellSession, c.ownUser, session, c.tokenLaunch};
        EXPECT_EQ(c.expected, ChooseLaunchWay(facts)) << c.what;
    }
}

// A program of the folder that setup cannot ask (no window on setup's
// desktop: a program on another desktop, as one of another session, or one
// without windows) counts as one that would not close: the call fails
// naming it, asks no other program of the folder (nothing of the user's is
// closed for a run that cannot go on) and ends nothing. The installation's
// service program is its service manager's to stop, never asked.
TEST(CloseProgramsRunningFrom, ProgramsItCannotAskStopItAndNothingIsClosed)
{
    HANDLE gateOpen = CreateEventW(nullptr, TRUE, TRUE, L"CannotAskGate");
    const struct
    {
        const char* what;
        const wchar_t* folder;
        bool otherDesktop;   // started on a desktop of its own
        const wchar_t* title;   // "-": no window at all
    } cases[] = {
        {"a program on another desktop", L"otherdesktop", true, L"On another desktop"},
        {"a program without windows", L"windowless", false, L"-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::wstring unaskable = CopyInto(c.folder, L"hung_window.exe");
        const std::wstring closing = CopyInto(c.folder, L"closing_gate.exe");
        const std::wstring folder = unaskable.substr(0, unaskable.rfind(L'\\'));
        const std::wstring service = folder + L"\\Zerbex.exe";
        ASSERT_TRUE(CopyFileW(HelperPath(L"hung_window.exe").c_str(), service.c_str(), FALSE));
        ASSERT_FALSE(unaskable.empty() || closing.empty());
        const std::wstring args = L"\"" + std::wstring(c.title) + L"\" 60";
        HANDLE other = c.otherDesktop ? StartProgram(L"explorer.exe /desktop=CannotAsk,640x480 \"" + unaskable +
                                                     L"\" " + args)
                                      : Start(unaskable, args);
        HANDLE closes = Start(closing, L"\"Strandvue - Array 2\" CannotAskGate");
        HANDLE serviceProgram = Start(service, L"- 60");
        ASSERT_TRUE(other != nullptr && closes != nullptr && serviceProgram != nullptr);
        for (int i = 0; i < 200 && CountProcesses(L"hung_window.exe") == 0; ++i)
            Sleep(50);
        ASSERT_NE(0, CountProcesses(L"hung_window.exe"));
        ASSERT_NE(nullptr, WaitForWindow(L"Strandvue - Array 2", 20000));
        Sleep(1000);   // the other desktop's window is made
        if (c.otherDesktop)
        {
            EXPECT_EQ(nullptr, FindWindowW(nullptr, c.title)) << "Wine showed the other desktop's window here";
        }

        wchar_t stillRunning[MAX_PATH] = L"";
        EXPECT_FALSE(CloseProgramsRunningFrom(folder.c_str(), stillRunning));
        EXPECT_TRUE(_wcsicmp(unaskable.c_str(), stillRunning) == 0) << stillRunning;
        EXPECT_EQ(1, CountProcesses(L"hung_window.exe")) << "the program it could not ask was ended";
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(closes, 0))
            << "a program was asked to close for a run that cannot go on";
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(serviceProgram, 0));

        EndProcesses(L"hung_window.exe");
        for (HANDLE process : {other, closes, serviceProgram})
        {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
        // The service program alone is not asked: nothing stops the call.
        serviceProgram = Start(service, L"- 60");
        ASSERT_NE(nullptr, serviceProgram);
        Sleep(500);
        EXPECT_TRUE(CloseProgramsRunningFrom(folder.c_str(), stillRunning));
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(serviceProgram, 0));
        TerminateProcess(serviceProgram, 0);
        CloseHandle(serviceProgram);
        EndProcesses(L"Zerbex.exe");
    }
    CloseHandle(gateOpen);
}

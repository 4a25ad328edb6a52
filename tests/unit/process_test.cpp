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

// The application starts with the desktop shell's account in setup's
// session, never with setup's own: without a shell there (a service's
// session, SYSTEM without a desktop) it is not started. Wine cannot show
// whose token a program runs with: the choice is tested on real windows and
// sessions.
TEST(ChooseLaunchWay, FollowsTheShellOfSetupsSession)
{
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    HWND shell = CreateWindowW(L"STATIC", L"a shell", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, shell);
    EXPECT_EQ(LaunchWay::AsShellUser, ChooseLaunchWay(shell, session, true));
    EXPECT_EQ(LaunchWay::Directly, ChooseLaunchWay(shell, session, false)) << "NT 5: one token per account";
    EXPECT_EQ(LaunchWay::NotStarted, ChooseLaunchWay(shell, session + 1, true)) << "a shell of another session";
    EXPECT_EQ(LaunchWay::NotStarted, ChooseLaunchWay(nullptr, session, true)) << "no shell";
    DestroyWindow(shell);
    EXPECT_EQ(LaunchWay::NotStarted, ChooseLaunchWay(shell, session, true)) << "a shell that has ended";
}

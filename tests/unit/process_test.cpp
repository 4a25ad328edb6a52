#include "engine/process.h"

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

TEST(CloseRunningApp, ClosesTheWindowAndPauses)
{
    std::thread owner([] {
        HWND window = CreateWindowW(L"STATIC", L"Close Target 7", WS_OVERLAPPED, 0, 0, 100, 50,
                                    nullptr, nullptr, nullptr, nullptr);
        // DefWindowProc destroys the window on WM_CLOSE; the loop ends with
        // it. Sent messages arrive while the thread peeks.
        MSG message;
        for (int i = 0; i < 1000 && IsWindow(window); ++i)
        {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
    });
    ASSERT_NE(nullptr, WaitForWindow(L"Close Target 7", 5000));
    DWORD start = GetTickCount();
    CloseRunningApp(L"Close Target 7");
    DWORD elapsed = GetTickCount() - start;
    owner.join();
    EXPECT_EQ(nullptr, FindWindowW(nullptr, L"Close Target 7"));
    EXPECT_GE(elapsed, 950u) << "the pause after WM_CLOSE";
}

TEST(CloseRunningApp, NoWindowNoWait)
{
    DWORD start = GetTickCount();
    CloseRunningApp(L"No window has this title 4711");
    CloseRunningApp(L"");   // an empty title would match untitled windows
    EXPECT_LT(GetTickCount() - start, 500u);
}

TEST(CloseRunningApp, DoesNotHangOnAHungApplication)
{
    std::wstring program = HelperPath(L"hung_window.exe");
    wchar_t line[MAX_PATH];
    ASSERT_TRUE(ComposeCommandLine(line, program.c_str(), L"HungTarget 60"));
    ASSERT_TRUE(LaunchProcess(line, Env(L"TEST_HELPER_DIR").c_str(), true));
    HWND window = WaitForWindow(L"HungTarget", 10000);
    ASSERT_NE(nullptr, window);
    Sleep(200);
    DWORD start = GetTickCount();
    CloseRunningApp(L"HungTarget");
    DWORD elapsed = GetTickCount() - start;
    EXPECT_LT(elapsed, 20000u) << "setup waited on a window that never answers";
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid))
    {
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
}

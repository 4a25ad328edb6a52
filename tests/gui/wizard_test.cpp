// The real wizard of setup.exe on an Xvfb screen, driven through its controls
// from outside the process and checked as a person would see it. Besides the
// variables of install_fixture.h:
//   E2E_LANGUAGE_DLL  the package's language library the wizard must show
//   E2E_ARTIFACTS     where the screenshots go
#include "tests/e2e/install_fixture.h"

#include <commctrl.h>

#include "res/resource.h"

namespace {

// What each screen shows; the texts are string IDs of the language library.
struct Screen
{
    const char* name;
    UINT headline;
    UINT detail;
    bool progressVisible;
    bool actionVisible;   // Install or Remove
    bool actionEnabled;
    bool cancelEnabled;
    bool closeEnabled;
    bool finishVisible;
    bool checkVisible;
};

const Screen kInstallReady = {"install ready", IDS_INSTALL_READY, IDS_INSTALL_DETAIL, false, true, true, true, true, false, false};
const Screen kInstallWorking = {"installing", IDS_INSTALL_WORKING, IDS_COPYING, true, true, false, false, false, false, false};
const Screen kInstalled = {"installed", IDS_INSTALL_DONE, IDS_CLICK_FINISH, false, false, false, false, true, true, true};
const Screen kInstallFailed = {"install failed", IDS_INSTALL_FAILED, IDS_CLICK_FINISH, true, false, false, false, true, true, false};
const Screen kRemoveReady = {"remove ready", IDS_REMOVE_READY, IDS_REMOVE_DETAIL, false, true, true, true, true, false, false};
const Screen kRemoved = {"removed", IDS_REMOVE_DONE, IDS_CLICK_FINISH, true, false, false, false, true, true, false};

// Magenta pixels at the two ends of the background's corner rows.
const struct { int row; int left; int right; } kCornerRows[] = {
    {0, 6, 7}, {1, 4, 5}, {2, 2, 3}, {3, 1, 2}, {4, 1, 2}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}, {8, 0, 0},
    {200, 0, 0}, {402, 0, 0}, {403, 0, 1}, {404, 1, 1}, {405, 1, 1}, {406, 1, 2}, {407, 2, 2}, {408, 2, 3},
    {409, 3, 4}, {410, 5, 6},
};

class Wizard : public InstallFixture
{
protected:
    void SetUp() override
    {
        InstallFixture::SetUp();
        texts = LoadLibraryExW((package + L"\\" + Env(L"E2E_LANGUAGE_DLL")).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, texts) << "E2E_LANGUAGE_DLL names no library of the package";
        artifacts = Env(L"E2E_ARTIFACTS");
        CreateDirectoryW(artifacts.c_str(), nullptr);
    }

    void TearDown() override
    {
        if (process.hProcess != nullptr)
        {
            TerminateProcess(process.hProcess, 9);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        FreeLibrary(texts);
        InstallFixture::TearDown();
    }

    std::wstring Text(UINT id) const
    {
        wchar_t text[1024] = L"";
        LoadStringW(texts, id, text, 1024);
        return text;
    }

    // Starts commandLine and waits for the wizard titled title.
    void StartWizard(const std::wstring& commandLine, const std::wstring& title)
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        std::wstring line = commandLine;
        ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        dialog = WaitForWindow(title.c_str(), 20000);
        ASSERT_NE(nullptr, dialog) << "no window titled " << testing::PrintToString(title);
        Sleep(300);   // let it paint
    }

    long WaitForExit(DWORD timeoutMs = 20000)
    {
        if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return -2;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        process = {};
        return static_cast<long>(code);
    }

    HWND Item(int id) const { return GetDlgItem(dialog, id); }

    void Click(int id)
    {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(Item(id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    }

    void Shot(const char* name)
    {
        Sleep(250);
        std::wstring file = artifacts + L"\\" + Env(L"E2E_SCENARIO") + L"-" + std::wstring(name, name + strlen(name)) + L".bmp";
        EXPECT_TRUE(SaveScreenshot(file)) << file;
    }

    // reason, when given, stands in place of the screen's detail text.
    void ExpectScreen(const Screen& s, const std::wstring& reason = L"")
    {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Text(s.headline), WindowText(Item(IDC_STATUS)));
        EXPECT_EQ(reason.empty() ? Text(s.detail) : reason, WindowText(Item(IDC_DETAIL)));
        EXPECT_EQ(s.progressVisible, IsWindowVisible(Item(IDC_PROGRESS)) != FALSE);
        EXPECT_EQ(s.actionVisible, IsWindowVisible(Item(IDC_INSTALL)) != FALSE);
        if (s.actionVisible)
        {
            EXPECT_EQ(s.actionEnabled, IsWindowEnabled(Item(IDC_INSTALL)) != FALSE);
        }
        EXPECT_TRUE(IsWindowVisible(Item(IDCANCEL)));
        EXPECT_EQ(s.cancelEnabled, IsWindowEnabled(Item(IDCANCEL)) != FALSE);
        EXPECT_EQ(s.closeEnabled, IsWindowEnabled(Item(IDC_CLOSE)) != FALSE);
        EXPECT_EQ(s.finishVisible, IsWindowVisible(Item(IDOK)) != FALSE);
        EXPECT_EQ(s.checkVisible, IsWindowVisible(Item(IDC_LAUNCH)) != FALSE);
    }

    // The window stands centred on the 1024 x 768 screen with the
    // background's size and its corners cut as the picture's magenta says.
    void ExpectShapeAndPlace()
    {
        RECT rect = {};
        GetWindowRect(dialog, &rect);
        EXPECT_EQ(220, rect.left);
        EXPECT_EQ(179, rect.top);
        EXPECT_EQ(584, rect.right - rect.left);
        EXPECT_EQ(411, rect.bottom - rect.top);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(ERROR, GetWindowRgn(dialog, region));
        for (const auto& r : kCornerRows)
        {
            SCOPED_TRACE(r.row);
            if (r.left > 0)
            {
                EXPECT_FALSE(PtInRegion(region, r.left - 1, r.row));
            }
            EXPECT_TRUE(PtInRegion(region, r.left, r.row));
            EXPECT_TRUE(PtInRegion(region, 583 - r.right, r.row));
            if (r.right > 0)
            {
                EXPECT_FALSE(PtInRegion(region, 584 - r.right, r.row));
            }
        }
        DeleteObject(region);
    }

    void ExpectTitle(const std::wstring& title)
    {
        EXPECT_EQ(title, WindowText(dialog));
        EXPECT_EQ(title, WindowText(Item(IDC_TITLE)));
    }

    bool WaitForHeadline(UINT id, DWORD timeoutMs = 30000)
    {
        return WaitForText(Item(IDC_STATUS), Text(id), timeoutMs);
    }

    int ProgressPos() { return static_cast<int>(SendMessageW(Item(IDC_PROGRESS), PBM_GETPOS, 0, 0)); }

    HMODULE texts = nullptr;
    std::wstring artifacts;
    PROCESS_INFORMATION process = {};
    HWND dialog = nullptr;
};

const wchar_t kInstallTitle[] = L"Strandvue - Installation Wizard";
const wchar_t kUninstallTitle[] = L"Strandvue - Uninstallation Wizard";

}  // namespace

// Over an earlier installation whose application runs, so that the working
// screen lasts a while: install, keep the box ticked, Finish, and the
// application starts once the wizard is gone.
TEST_F(Wizard, InstallAndLaunch)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_GE(RunAndWait(L"cmd /c start \"\" \"" + dir + L"\\" + kAppExe + L"\""), 0);
    ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 10000));

    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    ExpectTitle(kInstallTitle);
    ExpectShapeAndPlace();
    ExpectScreen(kInstallReady);
    EXPECT_EQ(Text(IDS_INSTALL), WindowText(Item(IDC_INSTALL)));
    EXPECT_EQ(Text(IDS_CANCEL), WindowText(Item(IDCANCEL)));
    EXPECT_EQ(Text(IDS_LAUNCH_NOW), WindowText(Item(IDC_LAUNCH)));
    Shot("install-1-ready");

    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_WORKING, 10000));
    ExpectScreen(kInstallWorking);
    // While the work runs the wizard cannot be closed.
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    Sleep(600);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_GT(ProgressPos(), 0) << "the bar climbs while the work runs";
    Shot("install-2-working");

    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    ExpectScreen(kInstalled);
    EXPECT_EQ(100, ProgressPos());
    EXPECT_EQ(Text(IDS_FINISH), WindowText(Item(IDOK)));
    Shot("install-3-installed");

    EXPECT_EQ(0, CountProcesses(kAppExe)) << "the running application was closed for the install";
    Click(IDOK);
    EXPECT_EQ(0, WaitForExit());
    EXPECT_NE(nullptr, WaitForWindow(kAppTitle, 10000)) << "Finish with the box ticked starts the application";
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
}

TEST_F(Wizard, InstallWithTheBoxCleared)
{
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    Click(IDC_LAUNCH);
    Shot("install-box-cleared");
    Click(IDOK);
    EXPECT_EQ(0, WaitForExit());
    Sleep(1500);
    EXPECT_EQ(0, CountProcesses(kAppExe));
    ExpectInstalled(package);
}

TEST_F(Wizard, LeavingTheFirstScreenInstallsNothing)
{
    for (int button : {IDCANCEL, IDC_CLOSE})
    {
        StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
        Click(button);
        EXPECT_EQ(0, WaitForExit()) << button;
        EXPECT_FALSE(Exists(dir)) << button;
        EXPECT_EQ(0, CountProcesses(kAppExe)) << button;
    }
}

TEST_F(Wizard, FailedInstallEndsOnTheFailureScreen)
{
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(DeleteFileW((copy + L"\\Application\\mingwm10.dll").c_str()));
    StartWizard(L"\"" + copy + L"\\setup.exe\"", kInstallTitle);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_FAILED));
    // The screen says why, in the user's language, naming the file.
    std::wstring reason = Text(IDS_FAIL_MISSING_FILE);
    ASSERT_NE(std::wstring::npos, reason.find(L"%1"));
    reason.replace(reason.find(L"%1"), 2, L"Application\\mingwm10.dll");
    ExpectScreen(kInstallFailed, reason);
    EXPECT_FALSE(Exists(dir)) << "nothing is installed from a broken package";
    Shot("install-failed");
    Click(IDOK);
    EXPECT_EQ(0, WaitForExit());
    Sleep(1500);
    EXPECT_EQ(0, CountProcesses(kAppExe)) << "nothing is launched after a failure";
}

TEST_F(Wizard, UninstallFromTheProgramsList)
{
    ASSERT_EQ(0, Setup(package));
    std::wstring command;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"UninstallString", command,
                              KEY_WOW64_64KEY));
    StartWizard(command, kUninstallTitle);
    ExpectTitle(kUninstallTitle);
    ExpectShapeAndPlace();
    ExpectScreen(kRemoveReady);
    EXPECT_EQ(Text(IDS_REMOVE), WindowText(Item(IDC_INSTALL)));
    EXPECT_EQ(L"", WindowText(Item(IDC_LAUNCH)));
    Shot("uninstall-1-ready");

    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_REMOVE_DONE));
    ExpectScreen(kRemoved);
    EXPECT_EQ(100, ProgressPos());
    Shot("uninstall-2-removed");

    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_FALSE(Exists(Group()));
    Click(IDOK);
    EXPECT_EQ(0, WaitForExit());
    for (int i = 0; i < 300 && (Exists(dir) || Exists(L"c:\\KqUninst.bat")); ++i)
        Sleep(100);
    EXPECT_FALSE(Exists(dir)) << "the script removes the folder once the wizard has ended";
    EXPECT_FALSE(Exists(L"c:\\KqUninst.bat"));
}

TEST_F(Wizard, CancelledUninstallRemovesNothing)
{
    ASSERT_EQ(0, Setup(package));
    StartWizard(L"\"" + dir + L"\\Uninstall\\setup.exe\" delpkg", kUninstallTitle);
    Click(IDCANCEL);
    EXPECT_EQ(0, WaitForExit());
    Sleep(2000);
    EXPECT_FALSE(Exists(L"c:\\KqUninst.bat"));
    ExpectInstalled(package);
    ExpectRegistered();
}

// The window moves with the mouse pressed on its background or a label.
TEST_F(Wizard, DragsByTheBackground)
{
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    const POINT grips[] = {{100, 200}, {300, 65}};   // the picture panel, the headline label
    for (const POINT& grip : grips)
    {
        RECT before = {};
        GetWindowRect(dialog, &before);
        POINT at = {before.left + grip.x, before.top + grip.y};
        SetCursorPos(at.x, at.y);
        INPUT press = {};
        press.type = INPUT_MOUSE;
        press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        SendInput(1, &press, sizeof(press));
        Sleep(200);
        for (int step = 1; step <= 10; ++step)
        {
            SetCursorPos(at.x + 4 * step, at.y + 3 * step);
            INPUT move = {};
            move.type = INPUT_MOUSE;
            move.mi.dwFlags = MOUSEEVENTF_MOVE;
            SendInput(1, &move, sizeof(move));
            Sleep(30);
        }
        INPUT release = {};
        release.type = INPUT_MOUSE;
        release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &release, sizeof(release));
        Sleep(300);
        RECT after = {};
        GetWindowRect(dialog, &after);
        EXPECT_EQ(before.left + 40, after.left) << grip.x << "," << grip.y;
        EXPECT_EQ(before.top + 30, after.top) << grip.x << "," << grip.y;
    }
    Click(IDCANCEL);
    EXPECT_EQ(0, WaitForExit());
}

// The first screen in the language of the locale.
TEST_F(Wizard, ShowsTheLanguageOfTheUser)
{
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    ExpectScreen(kInstallReady);
    EXPECT_EQ(Text(IDS_INSTALL), WindowText(Item(IDC_INSTALL)));
    EXPECT_EQ(Text(IDS_CANCEL), WindowText(Item(IDCANCEL)));
    Shot("language-ready");
    Click(IDCANCEL);
    EXPECT_EQ(0, WaitForExit());
}

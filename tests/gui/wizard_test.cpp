// The real wizard of setup.exe on an Xvfb screen, driven through its controls
// from outside the process and checked as a person would see it. Besides the
// variables of install_fixture.h:
//   E2E_LANGUAGE_DLL  the package's language library the wizard must show
//   E2E_ARTIFACTS     where the screenshots go
#include "tests/e2e/install_fixture.h"

#include <commctrl.h>
#include <oleacc.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/support/screen_reader.h"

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
const Screen kInstalledAfterRestart = {"installed, restart", IDS_INSTALL_RESTART, IDS_CLICK_FINISH, false, false, false, false, true, true, false};
const Screen kInstallFailed = {"install failed", IDS_INSTALL_FAILED, IDS_CLICK_FINISH, true, false, false, false, true, true, false};
const Screen kRemoveReady = {"remove ready", IDS_REMOVE_READY, IDS_REMOVE_DETAIL, false, true, true, true, true, false, false};
const Screen kRemoved = {"removed", IDS_REMOVE_DONE, IDS_CLICK_FINISH, true, false, false, false, true, true, false};
const Screen kRemovedAfterRestart = {"removed, restart", IDS_REMOVE_RESTART, IDS_CLICK_FINISH, true, false, false, false, true, true, false};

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
        ReleaseTheApplication();
        if (appRelease != nullptr)
            CloseHandle(appRelease);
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
        // In front, as the user has it: without a window manager a new
        // window is not always activated, and stays without the focus until
        // the user clicks it.
        SetForegroundWindow(dialog);
        // Active, with its first screen's focus in place, on a busy machine too.
        for (int i = 0; i < 100 && (GetForegroundWindow() != dialog || Focus() == nullptr); ++i)
            Sleep(20);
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

    // The wizard ends on its own with exit code 0, and a moment later no
    // application has been started.
    void ExpectEndedWithoutLaunch(const char* why = "")
    {
        EXPECT_EQ(0, WaitForExit());
        Sleep(1500);
        EXPECT_EQ(0, CountProcesses(kAppExe)) << why;
    }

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

    testing::AssertionResult WaitForHeadline(UINT id, DWORD timeoutMs = 30000)
    {
        return WaitForText(Item(IDC_STATUS), Text(id), timeoutMs);
    }

    int ProgressPos() { return static_cast<int>(SendMessageW(Item(IDC_PROGRESS), PBM_GETPOS, 0, 0)); }

    // The control of the wizard that has the keyboard focus.
    HWND Focus() const
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
        return info.hwndFocus;
    }

    // The focus is on control id, at once or within a moment (a control
    // with the focus shows the focus mark where the platform shows keyboard
    // cues, as Wine always does).
    void ExpectFocus(int id, const char* when)
    {
        // On a busy test machine another program can take the foreground
        // while the work runs; the user would see the wizard come back to the
        // front, and the focus must then be where this expects it.
        if (GetForegroundWindow() != dialog)
            SetForegroundWindow(dialog);
        for (int i = 0; i < 40 && Focus() != Item(id); ++i)
            Sleep(50);
        EXPECT_EQ(Item(id), Focus()) << when << ": the focus is on control " << GetDlgCtrlID(Focus());
    }

    // An earlier installation whose application runs and takes its time to
    // end: the next install closes it first, so its working screen lasts
    // until ReleaseTheApplication (or until the install stops waiting for
    // the application, after ten seconds), however fast the copy is.
    void InstallWithTheApplicationRunning()
    {
        ASSERT_EQ(0, Setup(package));
        appRelease = CreateEventW(nullptr, TRUE, FALSE, kAppReleaseEvent);
        ASSERT_NE(nullptr, appRelease);
        // The installed application's program file, as setup finds it.
        const std::wstring program = dir + L"\\" + kAppExe;
        ASSERT_TRUE(CopyFileW(HelperPath(L"closing_gate.exe").c_str(), program.c_str(), FALSE));
        const std::wstring gate = L"\"" + program + L"\" \"" + kAppTitle + L"\" " + kAppReleaseEvent;
        ASSERT_GE(RunAndWait(L"cmd /c start \"\" " + gate), 0);
        ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 20000));
    }

    void ReleaseTheApplication()
    {
        if (appRelease != nullptr)
            SetEvent(appRelease);
    }

    static constexpr const wchar_t* kAppReleaseEvent = L"StrandvueTestApplicationMayEnd";
    HANDLE appRelease = nullptr;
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
    ASSERT_NO_FATAL_FAILURE(InstallWithTheApplicationRunning());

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
    ReleaseTheApplication();

    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    ExpectScreen(kInstalled);
    EXPECT_EQ(100, ProgressPos());
    EXPECT_EQ(Text(IDS_FINISH), WindowText(Item(IDOK)));
    Shot("install-3-installed");

    EXPECT_EQ(nullptr, FindWindowW(nullptr, kAppTitle)) << "the running application was closed for the install";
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
    ExpectEndedWithoutLaunch();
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
    ExpectEndedWithoutLaunch("nothing is launched after a failure");
}

// The wizard installs what it read when it started: a setup.ini changed
// while its first screen shows (here to name another install folder) makes
// no release of either configuration. The install fails before anything is
// in place, and the next run installs what the package says then.
TEST_F(Wizard, PackageChangedAfterTheStartInstallsNothing)
{
    std::wstring copy = CopyOfPackage();
    const std::wstring log = L"C:\\changed-package.log";
    DeleteFileW(log.c_str());
    StartWizard(L"\"" + copy + L"\\setup.exe\" \"log=" + log + L"\"", kInstallTitle);
    ASSERT_TRUE(SetSetting(copy, IniKey::APPFolderName, L"Renamed Tools"));
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_FAILED));
    ExpectScreen(kInstallFailed, Text(IDS_FAIL_COPY));
    Click(IDOK);
    ExpectEndedWithoutLaunch("nothing is launched after a failure");
    const std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
    EXPECT_FALSE(Exists(dir));
    EXPECT_FALSE(Exists(parent + L"\\Renamed Tools"));
    for (const std::wstring& name : ListFolder(parent))
        EXPECT_NE(L'~', name[0]) << "left beside the install folder: " << name;
    std::string text;
    EXPECT_TRUE(ReadBytes(log, text));
    EXPECT_NE(std::string::npos, text.find("The package's setup.ini changed after setup started.")) << text;
    DeleteFileW(log.c_str());

    EXPECT_EQ(0, Setup(copy));
    const std::wstring renamed = parent + L"\\Renamed Tools";
    EXPECT_TRUE(Exists(renamed + L"\\Uninstall\\setup.exe"));
    EXPECT_EQ(0, RunAndWait(L"\"" + renamed + L"\\Uninstall\\setup.exe\" delpkg quiet"));
    EXPECT_TRUE(WaitRemovalDone(renamed, 120000));
}

// An install over a release whose folder another program pins (it runs
// from there, or has the folder open): the failure screen names the folder
// and says that nothing changed, and the earlier release is as it was.
TEST_F(Wizard, FolderInUseEndsOnTheFailureScreen)
{
    ASSERT_EQ(0, Setup(package));
    HANDLE pin = CreateFileW(dir.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, pin);
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_FAILED));
    std::wstring reason = Text(IDS_FAIL_IN_USE);
    ASSERT_NE(std::wstring::npos, reason.find(L"%1"));
    reason.replace(reason.find(L"%1"), 2, dir);
    ExpectScreen(kInstallFailed, reason);
    Shot("install-in-use");
    Click(IDOK);
    ExpectEndedWithoutLaunch("nothing is launched after a failure");
    CloseHandle(pin);
    ExpectInstalled(package);
}

// A reason that names a 200-character install folder: the whole sentence is
// on the screen, the end with what to do too; the path is shortened in its
// middle with a mark, never cut at its end; the log keeps it whole.
TEST_F(Wizard, LongReasonIsShownWhole)
{
    const std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
    std::wstring name;
    while (parent.size() + 1 + name.size() < 200)
        name += L"OakmereSoftwareInternational";
    name.resize(200 - parent.size() - 1);
    const std::wstring folder = parent + L"\\" + name;
    ASSERT_EQ(200u, folder.size());
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(SetSetting(copy, IniKey::APPFolderName, name));
    // Another program's folder in its place: the install refuses it by name.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(folder + L"\\notes.txt", "theirs"));
    const std::wstring log = L"C:\\long-reason.log";
    StartWizard(L"\"" + copy + L"\\setup.exe\" \"log=" + log + L"\"", kInstallTitle);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_FAILED));
    const std::wstring reason = Text(IDS_FAIL_FOREIGN_FOLDER);
    const size_t mark = reason.find(L"%1");
    ASSERT_NE(std::wstring::npos, mark);
    const std::wstring before = reason.substr(0, mark);
    const std::wstring after = reason.substr(mark + 2);
    const std::wstring shown = WindowText(Item(IDC_DETAIL));
    ASSERT_GT(shown.size(), before.size() + after.size()) << testing::PrintToString(shown);
    EXPECT_EQ(before, shown.substr(0, before.size()));
    EXPECT_EQ(after, shown.substr(shown.size() - after.size())) << "the sentence's end is there";
    const std::wstring path = shown.substr(before.size(), shown.size() - before.size() - after.size());
    const size_t cut = path.find(L'\u2026');
    ASSERT_NE(std::wstring::npos, cut) << testing::PrintToString(path);
    EXPECT_EQ(folder.substr(0, cut), path.substr(0, cut)) << "the path's start";
    const std::wstring end = path.substr(cut + 1);
    EXPECT_EQ(folder.substr(folder.size() - end.size()), end) << "the path's end";
    EXPECT_GE(end.size(), 8u) << "the folder's own name stays readable";
    Shot("install-failed-long-path");
    Click(IDOK);
    ExpectEndedWithoutLaunch("nothing is launched after a failure");
    std::string text;
    EXPECT_TRUE(ReadBytes(log, text));
    const std::string whole = "The folder " + std::string(folder.begin(), folder.end()) + " belongs to other software";
    EXPECT_NE(std::string::npos, text.find(whole)) << "the log names the whole folder";
    std::string theirs;
    EXPECT_TRUE(ReadBytes(folder + L"\\notes.txt", theirs));
    EXPECT_EQ("theirs", theirs);
    DeleteFileW(log.c_str());
    RemoveTree(folder);
}

// A file of the earlier release that another program holds goes at the next
// restart: the finished screen says so, offers no launch, and the log tells
// it too.
TEST_F(Wizard, FinishedScreenAsksForRestart)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring held = dir + L"\\Translations\\" + TranslationFiles[0];
    ASSERT_TRUE(WriteBytes(held, "the old version"));
    HeldFile holder(held);
    ASSERT_TRUE(holder.Held());
    DeleteFileW(L"C:\\wizard.log");

    StartWizard(L"C:\\pkg\\setup.exe log=C:\\wizard.log", kInstallTitle);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_RESTART));
    ExpectScreen(kInstalledAfterRestart);
    Shot("install-restart");
    Click(IDOK);
    ExpectEndedWithoutLaunch("the old file is still in use until the restart");
    // The holder still reads the old file; the folder holds the new release.
    EXPECT_EQ("the old version", holder.Read());
    holder.Release();
    ExpectInstalled(package);
    std::string log;
    ReadBytes(L"C:\\wizard.log", log);
    EXPECT_NE(std::string::npos, log.find("Run mode: install wizard")) << log;
    EXPECT_NE(std::string::npos, log.find("Restart the computer to complete the installation.")) << log;
    EXPECT_NE(std::string::npos, log.find("Exit code: 0")) << log;
    DeleteFileW(L"C:\\wizard.log");
}

// A refused install starts nothing at Finish: the folder of that name is
// another program's, and so is its program of the application's name.
TEST_F(Wizard, RefusedInstallStartsNothing)
{
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((package + L"\\Application\\" + kAppExe).c_str(), (dir + L"\\" + kAppExe).c_str(), FALSE));
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_FAILED));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_LAUNCH)));
    Click(IDOK);
    ExpectEndedWithoutLaunch("the foreign folder's program was started");
    EXPECT_EQ(std::vector<std::wstring>{kAppExe}, ListFolder(dir));
}

TEST_F(Wizard, UninstallFromTheProgramsList)
{
    ASSERT_EQ(0, Setup(package));
    std::wstring command;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"UninstallString", command,
                              KEY_WOW64_64KEY));
    DeleteFileW(L"C:\\uninstall.log");
    StartWizard(command + L" log=C:\\uninstall.log", kUninstallTitle);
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
    EXPECT_FALSE(Exists(dir)) << "moved aside by the removal";
    std::string log;
    ReadBytes(L"C:\\uninstall.log", log);
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << "the script removes the moved-aside folder once the wizard has "
                                                 "ended; left: "
                                              << testing::PrintToString(RemovalLeftovers(dir)) << "\n" << log;
    EXPECT_NE(std::string::npos, log.find("Exit code: 0")) << log;
    DeleteFileW(L"C:\\uninstall.log");
}

// A file that another program holds in the install folder waits for the
// next restart: the finished screen says that the restart completes the
// removal, before the exit step hands the moved-aside folder over.
TEST_F(Wizard, UninstallFinishedScreenAsksForRestart)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring held = dir + L"\\Translations\\" + TranslationFiles[0];
    HeldFile holder(held);
    ASSERT_TRUE(holder.Held());
    StartWizard(L"\"" + dir + L"\\Uninstall\\setup.exe\" delpkg", kUninstallTitle);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_REMOVE_RESTART));
    ExpectScreen(kRemovedAfterRestart);
    Shot("uninstall-restart");
    Click(IDOK);
    EXPECT_EQ(0, WaitForExit());
    holder.Release();
    EXPECT_FALSE(Exists(dir));
    const auto left = RemovalLeftovers(dir);
    EXPECT_EQ(1u, left.size()) << "the moved-aside folder waits for the restart: " << testing::PrintToString(left);

    // The restart: Wine carries out the pending deletions.
    EXPECT_EQ(0, RunAndWait(L"wineboot.exe -r"));
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
}

TEST_F(Wizard, CancelledUninstallRemovesNothing)
{
    ASSERT_EQ(0, Setup(package));
    StartWizard(L"\"" + dir + L"\\Uninstall\\setup.exe\" delpkg", kUninstallTitle);
    Click(IDCANCEL);
    EXPECT_EQ(0, WaitForExit());
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir)) << "nothing moved aside, no script";
    ExpectInstalled(package);
    ExpectRegistered();
}

// Without its language libraries the wizard cannot show its window: it says
// so in the program's own English text and ends with a failure code, in
// either mode, having changed nothing.
TEST_F(Wizard, WithoutItsLanguageLibrariesSaysSoAndFails)
{
    std::wstring copy = CopyOfPackage();
    for (const wchar_t* name : SetupLibraries)
        ASSERT_TRUE(DeleteFileW((copy + L"\\" + name).c_str())) << name;
    for (const wchar_t* args : {L"", L" delpkg"})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(args)));
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        std::wstring line = L"\"" + copy + L"\\setup.exe\"" + args;
        ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        HWND box = WaitForWindow(L"Fail", 20000);
        ASSERT_NE(nullptr, box) << "no message";
        // The message box's text is its static control 0xFFFF.
        std::wstring text = WindowText(GetDlgItem(box, 0xFFFF));
        EXPECT_NE(std::wstring::npos, text.find(L"language files")) << testing::PrintToString(text);
        EXPECT_NE(std::wstring::npos, text.find(L"Nothing was changed")) << testing::PrintToString(text);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(1603, WaitForExit());
        EXPECT_FALSE(Exists(dir));
        EXPECT_FALSE(Exists(L"c:\\KqUninst.bat"));
    }
}

// An install folder named like a program ("Foo.exe Tools"): the setup copy
// in it still finds its language libraries, so the Programs list's
// uninstall shows its wizard and removes the installation.
TEST_F(Wizard, UninstallOfAFolderNamedLikeAProgram)
{
    const std::wstring name = L"Foo.exe Tools";
    const std::wstring folder = dir.substr(0, dir.rfind(L'\\')) + L"\\" + name;
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(SetSetting(copy, IniKey::APPFolderName, name));
    ASSERT_EQ(0, Setup(copy));
    std::wstring command;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\" + name, L"UninstallString", command,
                              KEY_WOW64_64KEY));
    EXPECT_EQ(L"\"" + folder + L"\\Uninstall\\setup.exe\" delpkg", command);
    StartWizard(command, kUninstallTitle);
    ExpectScreen(kRemoveReady);
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_REMOVE_DONE));
    Click(IDOK);
    EXPECT_EQ(0, WaitForExit());
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\" + name, KEY_WOW64_64KEY));
    EXPECT_TRUE(WaitGone(folder, 30000)) << "the script removes the folder once the wizard has ended";
    RemoveTree(folder);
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

namespace {

// The layout table in pixels of the dialog's client area, at every DPI.
const struct
{
    int id;
    RECT rect;
} kLayout[] = {
    {IDC_TITLE, {14, 7, 538, 22}},        {IDC_STATUS, {35, 55, 549, 90}},    {IDC_DETAIL, {200, 170, 554, 230}},
    {IDC_CLOSE, {552, 11, 572, 28}},      {IDC_INSTALL, {312, 380, 423, 402}}, {IDOK, {312, 380, 423, 402}},
    {IDCANCEL, {451, 380, 562, 402}},
};
// The progress bar, made when the work starts.
const RECT kProgressAt = {205, 235, 544, 265};
// The check box stands at 200,235, as high as its picture and 4 more; its
// width is checked against the 96-DPI one.
const RECT kLaunchAt = {200, 235, 0, 263};

// The wizard is a picture of fixed pixels: at every DPI it looks as it does
// at 96. Besides the variables of the Wizard tests:
//   E2E_DPI        the DPI of the scenario's screen
//   E2E_REFERENCE  where the 96-DPI scenario leaves its pictures, which the
//                  scenarios of other DPIs compare theirs with
class WizardAtDpi : public Wizard
{
protected:
    void SetUp() override
    {
        Wizard::SetUp();
        dpi = _wtoi(Env(L"E2E_DPI").c_str());
        reference = Env(L"E2E_REFERENCE");
        ASSERT_TRUE(dpi > 0 && !reference.empty()) << "E2E_DPI and E2E_REFERENCE name the situation";
        CreateDirectoryW(reference.c_str(), nullptr);
        HDC screen = GetDC(nullptr);
        const int seen = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(dpi, seen) << "the prefix does not give the scenario's DPI";
        // The pointer away from the window: a hovered button shows another picture.
        SetCursorPos(2, 2);
    }

    RECT ClientRectOf(int id) const
    {
        RECT rect = {};
        GetWindowRect(Item(id), &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    void ExpectLayout()
    {
        for (const auto& control : kLayout)
        {
            const RECT rect = ClientRectOf(control.id);
            EXPECT_TRUE(EqualRect(&rect, &control.rect))
                << "control " << control.id << " at " << rect.left << "," << rect.top << " to " << rect.right << ","
                << rect.bottom;
        }
        const RECT launch = ClientRectOf(IDC_LAUNCH);
        EXPECT_EQ(kLaunchAt.left, launch.left);
        EXPECT_EQ(kLaunchAt.top, launch.top);
        EXPECT_EQ(kLaunchAt.bottom, launch.bottom);
    }

    void ExpectProgressPlace()
    {
        ASSERT_NE(nullptr, Item(IDC_PROGRESS)) << "no progress bar once the work started";
        const RECT rect = ClientRectOf(IDC_PROGRESS);
        EXPECT_TRUE(EqualRect(&rect, &kProgressAt))
            << "the progress bar at " << rect.left << "," << rect.top << " to " << rect.right << "," << rect.bottom;
    }

    // The window's pixels once two reads in a row agree. What lies outside
    // the window's shape, and the control moving (one that animates), are
    // left out as black.
    ScreenImage Picture(int moving = 0)
    {
        RECT window = {};
        GetWindowRect(dialog, &window);
        RECT skip = {};
        if (moving != 0)
            skip = ClientRectOf(moving);
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        const bool shaped = GetWindowRgn(dialog, shape) != ERROR;
        ScreenImage last;
        for (int attempt = 0; attempt < 30; ++attempt)
        {
            Sleep(150);
            ScreenImage now = CaptureScreen(window);
            for (int y = 0; y < now.height; ++y)
                for (int x = 0; x < now.width; ++x)
                {
                    const POINT at = {x, y};
                    if (PtInRect(&skip, at) || (shaped && !PtInRegion(shape, x, y)))
                        now.pixels[static_cast<size_t>(y) * now.width + x] = 0;
                }
            if (now.pixels == last.pixels)
            {
                DeleteObject(shape);
                return now;
            }
            last = std::move(now);
        }
        DeleteObject(shape);
        ADD_FAILURE() << "the window's picture does not settle";
        return last;
    }

    // The 96-DPI scenario keeps the picture; the others compare with it.
    void ExpectAsAt96Dpi(const char* name, const ScreenImage& picture)
    {
        SCOPED_TRACE(name);
        const std::wstring file = reference + L"\\" + std::wstring(name, name + strlen(name)) + L".bmp";
        if (dpi == 96)
        {
            EXPECT_TRUE(SaveBmp(file, picture)) << file;
            return;
        }
        ScreenImage expected;
        ASSERT_TRUE(LoadBmp(file, expected)) << "no picture of the 96-DPI scenario: " << file;
        ASSERT_EQ(expected.width, picture.width);
        ASSERT_EQ(expected.height, picture.height);
        int differences = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.At(x, y) != expected.At(x, y) && differences++ == 0)
                {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(0, differences) << "pixels differ from 96 DPI, the first at " << firstX << "," << firstY;
        if (differences != 0)
        {
            SaveBmp(artifacts + L"\\" + Env(L"E2E_SCENARIO") + L"-" + std::wstring(name, name + strlen(name)) +
                        L"-differs.bmp",
                    picture);
        }
    }

    int dpi = 0;
    std::wstring reference;
};

}  // namespace

// Ready, Working and Installed of an install, Ready and Removed of the
// uninstall that follows: the pictures of 96 DPI, the controls at the
// layout's places, at every DPI.
TEST_F(WizardAtDpi, LooksAsAt96Dpi)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithTheApplicationRunning());

    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    ExpectFocus(IDC_INSTALL, "first screen");
    ExpectShapeAndPlace();
    ExpectLayout();
    ExpectAsAt96Dpi("install-ready", Picture());
    Shot("dpi-install-1-ready");

    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_WORKING, 10000));
    ExpectProgressPlace();
    ExpectAsAt96Dpi("install-working", Picture(IDC_PROGRESS));
    ASSERT_EQ(Text(IDS_INSTALL_WORKING), WindowText(Item(IDC_STATUS))) << "the work ended before the picture";
    Shot("dpi-install-2-working");
    ReleaseTheApplication();

    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    ExpectFocus(IDOK, "installed");
    ExpectLayout();
    ExpectProgressPlace();
    ExpectAsAt96Dpi("install-installed", Picture());
    Shot("dpi-install-3-installed");

    // The check box is no wider than at 96 DPI.
    const RECT launch = ClientRectOf(IDC_LAUNCH);
    const std::wstring widthFile = reference + L"\\launch-width.txt";
    if (dpi == 96)
    {
        EXPECT_TRUE(WriteBytes(widthFile, std::to_string(launch.right - launch.left)));
    }
    else
    {
        std::string width;
        ASSERT_TRUE(ReadBytes(widthFile, width));
        EXPECT_LE(launch.right - launch.left, atoi(width.c_str()));
    }

    Click(IDC_LAUNCH);   // nothing starts over the next wizard
    EXPECT_EQ(BST_UNCHECKED, SendMessageW(Item(IDC_LAUNCH), BM_GETCHECK, 0, 0));
    Click(IDOK);
    ASSERT_EQ(0, WaitForExit());
    // The application of the earlier installation, closed by the install,
    // may still be ending: no window of it may stand over the next picture.
    EndProcesses(kAppExe);
    for (int i = 0; i < 100 && FindWindowW(nullptr, kAppTitle) != nullptr; ++i)
        Sleep(50);

    std::wstring command;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"UninstallString", command,
                              KEY_WOW64_64KEY));
    StartWizard(command, kUninstallTitle);
    ExpectFocus(IDC_INSTALL, "uninstall's first screen");
    ExpectLayout();
    ExpectAsAt96Dpi("uninstall-ready", Picture());
    Shot("dpi-uninstall-1-ready");
    Click(IDC_INSTALL);
    ASSERT_TRUE(WaitForHeadline(IDS_REMOVE_DONE));
    ExpectFocus(IDOK, "removed");
    ExpectAsAt96Dpi("uninstall-removed", Picture());
    Shot("dpi-uninstall-2-removed");
    Click(IDOK);
    EXPECT_EQ(0, WaitForExit());
    for (int i = 0; i < 300 && Exists(dir); ++i)
        Sleep(100);
}

namespace {

// The wizard driven by real key presses alone, sent to the display as a
// user's keyboard would.
class WizardKeyboard : public Wizard
{
protected:
    void Press(WORD key, bool shift = false)
    {
        // Keys go to the foreground window, and activation takes a moment on
        // a busy machine: a key sent before it would be lost.
        SetForegroundWindow(dialog);
        for (int i = 0; i < 100 && GetForegroundWindow() != dialog; ++i)
            Sleep(20);
        std::vector<INPUT> inputs;
        const auto add = [&](WORD vk, DWORD flags) {
            INPUT in = {};
            in.type = INPUT_KEYBOARD;
            in.ki.wVk = vk;
            in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
            in.ki.dwFlags = flags;
            inputs.push_back(in);
        };
        if (shift)
            add(VK_SHIFT, 0);
        add(key, 0);
        add(key, KEYEVENTF_KEYUP);
        if (shift)
            add(VK_SHIFT, KEYEVENTF_KEYUP);
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        Sleep(300);
    }

    // What the screen shows of a control.
    ScreenImage ControlPicture(int id) const
    {
        Sleep(250);
        RECT rect = {};
        GetWindowRect(Item(id), &rect);
        return CaptureScreen(rect);
    }

    // Pixels that are white in after and were not in before.
    static int TurnedWhite(const ScreenImage& before, const ScreenImage& after)
    {
        if (before.pixels.size() != after.pixels.size())
            return -1;
        int count = 0;
        for (size_t i = 0; i < after.pixels.size(); ++i)
            count += after.pixels[i] == 0xFFFFFF && before.pixels[i] != 0xFFFFFF;
        return count;
    }
};

}  // namespace

// Enter installs, Enter and Esc do nothing while the work runs, Enter
// finishes: the application starts once the wizard is gone.
TEST_F(WizardKeyboard, EnterInstallsAndEnterFinishes)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithTheApplicationRunning());
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    ExpectFocus(IDC_INSTALL, "first screen");
    Press(VK_RETURN);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_WORKING, 10000));
    Press(VK_ESCAPE);
    Press(VK_RETURN);
    EXPECT_TRUE(IsWindow(dialog));
    ExpectScreen(kInstallWorking);
    ReleaseTheApplication();
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    ExpectScreen(kInstalled);
    ExpectFocus(IDOK, "last screen");
    Press(VK_RETURN);
    HWND app = nullptr;
    for (int i = 0; i < 500 && (app = FindWindowW(nullptr, kAppTitle)) == nullptr; ++i)
    {
        Sleep(20);
    }
    ASSERT_NE(nullptr, app) << "Enter on the last screen starts the application";
    EXPECT_FALSE(IsWindow(dialog)) << "the application started before the wizard was gone";
    EXPECT_EQ(0, WaitForExit());
    ExpectInstalled(package);
}

// Tab and Shift+Tab go between the visible enabled controls; Space toggles
// the check box as a click does, and Enter then finishes without a launch.
TEST_F(WizardKeyboard, SpaceClearsTheBoxAndNothingStarts)
{
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    Press(VK_TAB);
    ExpectFocus(IDCANCEL, "Tab on the first screen");
    Shot("keyboard-cancel-focused");
    Press(VK_TAB);
    ExpectFocus(IDC_INSTALL, "Tab from Cancel");
    Press(VK_TAB, true);
    ExpectFocus(IDCANCEL, "Shift+Tab from Install");
    Press(VK_TAB, true);
    ExpectFocus(IDC_INSTALL, "Shift+Tab from Cancel");

    Press(VK_RETURN);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    ExpectFocus(IDOK, "last screen");
    const ScreenImage boxBefore = ControlPicture(IDC_LAUNCH);
    const ScreenImage finishBefore = ControlPicture(IDOK);
    Press(VK_TAB);
    ExpectFocus(IDC_LAUNCH, "Tab from Finish");
    // The focus mark, in the captions' white, goes from Finish to the box.
    EXPECT_GT(TurnedWhite(boxBefore, ControlPicture(IDC_LAUNCH)), 40) << "no focus mark on the check box";
    EXPECT_GT(TurnedWhite(ControlPicture(IDOK), finishBefore), 40) << "no focus mark on Finish before";
    Press(VK_SPACE);
    Shot("keyboard-box-focused");
    Press(VK_TAB);
    ExpectFocus(IDOK, "Tab from the check box");
    Shot("keyboard-finish-focused");
    Press(VK_TAB, true);
    ExpectFocus(IDC_LAUNCH, "Shift+Tab from Finish");
    Press(VK_RETURN);
    ExpectEndedWithoutLaunch("the box was cleared");
    ExpectInstalled(package);
}

// Esc on the first screen leaves as Cancel does; Space on a focused Cancel
// presses it.
TEST_F(WizardKeyboard, LeavingTheFirstScreenInstallsNothing)
{
    const struct
    {
        const char* name;
        std::vector<WORD> keys;
    } ways[] = {{"Esc", {VK_ESCAPE}}, {"Tab, Space", {VK_TAB, VK_SPACE}}, {"Tab, Enter", {VK_TAB, VK_RETURN}}};
    for (const auto& way : ways)
    {
        StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
        for (WORD key : way.keys)
            Press(key);
        EXPECT_EQ(0, WaitForExit()) << way.name;
        EXPECT_FALSE(Exists(dir)) << way.name;
        EXPECT_EQ(0, CountProcesses(kAppExe)) << way.name;
    }
}

// On the last screen Esc does what the close button does there: the wizard
// ends without Finish, so nothing starts even with the box ticked.
TEST_F(WizardKeyboard, EscOnTheLastScreenStartsNothing)
{
    StartWizard(L"C:\\pkg\\setup.exe", kInstallTitle);
    Press(VK_RETURN);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    Press(VK_ESCAPE);
    ExpectEndedWithoutLaunch();
    ExpectInstalled(package);
}

TEST_F(WizardKeyboard, UninstallWithEnterTwice)
{
    ASSERT_EQ(0, Setup(package));
    StartWizard(L"\"" + dir + L"\\Uninstall\\setup.exe\" delpkg", kUninstallTitle);
    ExpectFocus(IDC_INSTALL, "first screen");
    Press(VK_RETURN);
    ASSERT_TRUE(WaitForHeadline(IDS_REMOVE_DONE));
    ExpectFocus(IDOK, "last screen");
    Press(VK_RETURN);
    EXPECT_EQ(0, WaitForExit());
    for (int i = 0; i < 300 && Exists(dir); ++i)
        Sleep(100);
    EXPECT_FALSE(Exists(dir)) << "removed once the wizard has ended";
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
}

namespace {

// The wizard as a screen reader hears it from another process.
class WizardReader : public WizardKeyboard
{
protected:
    void SetUp() override
    {
        WizardKeyboard::SetUp();
        ASSERT_HRESULT_SUCCEEDED(CoInitialize(nullptr));
    }
    void TearDown() override
    {
        events.reset();
        CoUninitialize();
        WizardKeyboard::TearDown();
    }

    // Starts the wizard and listens to what it announces.
    void StartListening(const std::wstring& commandLine, const std::wstring& title)
    {
        StartWizard(commandLine, title);
        events.reset(new HeardEvents(process.dwProcessId));
        ASSERT_TRUE(events->Listening());
    }

    struct Expected
    {
        int id;   // 0: the wizard's window
        long role;
        std::wstring name;
        bool available;
        std::wstring defaultAction;
    };

    // Each control as the reader hears it: role, name, available or not,
    // default action; hidden controls are heard as invisible.
    void ExpectHeard(const char* screen, std::initializer_list<Expected> controls)
    {
        SCOPED_TRACE(screen);
        for (const Expected& expected : controls)
        {
            SCOPED_TRACE(expected.id);
            HWND window = expected.id == 0 ? dialog : Item(expected.id);
            const HeardControl heard = HearControl(window);
            ASSERT_TRUE(heard.reached);
            EXPECT_EQ(expected.role, heard.role);
            EXPECT_EQ(expected.name, heard.name);
            EXPECT_EQ(!expected.available, (heard.state & STATE_SYSTEM_UNAVAILABLE) != 0) << std::hex << heard.state;
            EXPECT_EQ(!IsWindowVisible(window), (heard.state & STATE_SYSTEM_INVISIBLE) != 0) << std::hex << heard.state;
            EXPECT_EQ(expected.defaultAction, heard.defaultAction);
        }
    }

    // Whether the control announced event since the last look, waiting for
    // it as long as a slow machine may take, and no longer than it arrives.
    bool Announced(int id, DWORD event)
    {
        for (int slice = 0; slice < 100; ++slice)
        {
            const std::vector<DWORD> heard = events->Collect(Item(id), 100);
            if (std::find(heard.begin(), heard.end(), event) != heard.end())
                return true;
        }
        return false;
    }

    std::unique_ptr<HeardEvents> events;
};

}  // namespace

// Every screen of the install: the dialog by its title, the texts by their
// words, the buttons (the picture-only close button too) by what they do,
// the bar by what it measures and how far it is, the box with its state;
// Space and the reader's own "click" toggle the box, and each change is
// announced.
TEST_F(WizardReader, HearsTheInstall)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithTheApplicationRunning());
    StartListening(L"C:\\pkg\\setup.exe", kInstallTitle);
    ExpectHeard("ready", {
        {0, ROLE_SYSTEM_DIALOG, kInstallTitle, true, L""},
        {IDC_TITLE, ROLE_SYSTEM_STATICTEXT, kInstallTitle, true, L""},
        {IDC_STATUS, ROLE_SYSTEM_STATICTEXT, Text(IDS_INSTALL_READY), true, L""},
        {IDC_DETAIL, ROLE_SYSTEM_STATICTEXT, Text(IDS_INSTALL_DETAIL), true, L""},
        {IDC_INSTALL, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_INSTALL), true, L"Press"},
        {IDCANCEL, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_CANCEL), true, L"Press"},
        {IDC_CLOSE, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_CLOSE), true, L"Press"},
    });
    EXPECT_NE(0, HearControl(Item(IDC_INSTALL)).state & STATE_SYSTEM_FOCUSED);
    Press(VK_TAB);
    ExpectFocus(IDCANCEL, "Tab on the first screen");
    EXPECT_TRUE(Announced(IDCANCEL, EVENT_OBJECT_FOCUS));
    EXPECT_NE(0, HearControl(Item(IDCANCEL)).state & STATE_SYSTEM_FOCUSED);
    Press(VK_TAB);
    ExpectFocus(IDC_INSTALL, "Tab from Cancel");

    Press(VK_RETURN);
    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_WORKING, 10000));
    EXPECT_TRUE(Announced(IDC_PROGRESS, EVENT_OBJECT_VALUECHANGE)) << "the bar's moves are announced";
    ExpectHeard("working", {
        {IDC_STATUS, ROLE_SYSTEM_STATICTEXT, Text(IDS_INSTALL_WORKING), true, L""},
        {IDC_PROGRESS, ROLE_SYSTEM_PROGRESSBAR, Text(IDS_COPYING), true, L""},
        {IDC_INSTALL, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_INSTALL), false, L"Press"},
        {IDCANCEL, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_CANCEL), false, L"Press"},
    });
    // The value is the bar's position when it was asked: the bar climbs
    // meanwhile, by as many steps as the machine is slow.
    const int before = ProgressPos();
    const std::wstring value = HearControl(Item(IDC_PROGRESS)).value;
    const int after = ProgressPos();
    const int heard = _wtoi(value.c_str());
    EXPECT_TRUE(value == std::to_wstring(heard) + L" %" && heard >= before && heard <= after)
        << testing::PrintToString(value) << " between " << before << " and " << after;
    EXPECT_EQ(E_FAIL, DoDefaultAction(Item(IDCANCEL))) << "an unavailable button is not pressed";
    ReleaseTheApplication();

    ASSERT_TRUE(WaitForHeadline(IDS_INSTALL_DONE));
    ExpectHeard("installed", {
        {IDC_STATUS, ROLE_SYSTEM_STATICTEXT, Text(IDS_INSTALL_DONE), true, L""},
        {IDOK, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_FINISH), true, L"Press"},
        {IDC_LAUNCH, ROLE_SYSTEM_CHECKBUTTON, Text(IDS_LAUNCH_NOW), true, L"Uncheck"},
    });
    EXPECT_NE(0, HearControl(Item(IDC_LAUNCH)).state & STATE_SYSTEM_CHECKED);
    Press(VK_TAB);
    ExpectFocus(IDC_LAUNCH, "Tab from Finish");
    events->Collect(Item(IDC_LAUNCH), 0);
    Press(VK_SPACE);
    EXPECT_TRUE(Announced(IDC_LAUNCH, EVENT_OBJECT_STATECHANGE));
    const HeardControl cleared = HearControl(Item(IDC_LAUNCH));
    EXPECT_EQ(0, cleared.state & STATE_SYSTEM_CHECKED);
    EXPECT_EQ(L"Check", cleared.defaultAction);
    // The reader's own command ticks it again, as a click would.
    EXPECT_EQ(S_OK, DoDefaultAction(Item(IDC_LAUNCH)));
    EXPECT_TRUE(Announced(IDC_LAUNCH, EVENT_OBJECT_STATECHANGE));
    EXPECT_NE(0, HearControl(Item(IDC_LAUNCH)).state & STATE_SYSTEM_CHECKED);
    Press(VK_SPACE);
    EXPECT_EQ(0, HearControl(Item(IDC_LAUNCH)).state & STATE_SYSTEM_CHECKED);
    Click(IDOK);
    ExpectEndedWithoutLaunch("the box was cleared");
}

// The uninstall wizard's screens; the box, hidden, is heard as invisible.
TEST_F(WizardReader, HearsTheUninstall)
{
    ASSERT_EQ(0, Setup(package));
    StartListening(L"\"" + dir + L"\\Uninstall\\setup.exe\" delpkg", kUninstallTitle);
    ExpectHeard("ready", {
        {0, ROLE_SYSTEM_DIALOG, kUninstallTitle, true, L""},
        {IDC_STATUS, ROLE_SYSTEM_STATICTEXT, Text(IDS_REMOVE_READY), true, L""},
        {IDC_DETAIL, ROLE_SYSTEM_STATICTEXT, Text(IDS_REMOVE_DETAIL), true, L""},
        {IDC_INSTALL, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_REMOVE), true, L"Press"},
        {IDC_LAUNCH, ROLE_SYSTEM_CHECKBUTTON, L"", true, L"Check"},
    });
    EXPECT_EQ(S_OK, DoDefaultAction(Item(IDC_INSTALL))) << "the reader presses Remove";
    ASSERT_TRUE(WaitForHeadline(IDS_REMOVE_DONE));
    ExpectHeard("removed", {
        {IDC_STATUS, ROLE_SYSTEM_STATICTEXT, Text(IDS_REMOVE_DONE), true, L""},
        {IDC_PROGRESS, ROLE_SYSTEM_PROGRESSBAR, Text(IDS_REMOVING), true, L""},
        {IDOK, ROLE_SYSTEM_PUSHBUTTON, Text(IDS_FINISH), true, L"Press"},
    });
    EXPECT_EQ(L"100 %", HearControl(Item(IDC_PROGRESS)).value);
    Press(VK_RETURN);
    EXPECT_EQ(0, WaitForExit());
}

namespace {

// A copy of the released package (its setup.exe carries the record) with
// one fault, met by the silent install and by the wizard.
struct DamagedPackage
{
    const char* name;
    void (*damage)(const std::wstring& copy);
    const wchar_t* detail;   // what the failure screen and the log say; null: it installs
};

// Another program in the place of the service tool, made as long as the
// genuine one, as a planted program can be.
void PlantServiceTool(const std::wstring& copy)
{
    std::string genuine;
    std::string planted;
    ASSERT_TRUE(ReadBytes(copy + L"\\Application\\Zerbex.exe", genuine));
    ASSERT_TRUE(ReadBytes(HelperPath(L"hung_window.exe"), planted));
    planted.resize(genuine.size(), '\0');
    ASSERT_NE(genuine, planted);
    ASSERT_TRUE(WriteBytes(copy + L"\\Application\\Zerbex.exe", planted));
}

void ChangeOneByteOfSetupIni(const std::wstring& copy)
{
    std::string ini;
    ASSERT_TRUE(ReadBytes(copy + L"\\setup.ini", ini));
    const size_t at = ini.find("1.00.00");
    ASSERT_NE(std::string::npos, at);
    ini[at + 6] = '1';   // Version=1.00.01
    ASSERT_TRUE(WriteBytes(copy + L"\\setup.ini", ini));
}

void CutTranslationShort(const std::wstring& copy)
{
    const std::wstring path = copy + L"\\Application\\Translations\\Tolvane_de.qm";
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    ASSERT_FALSE(bytes.empty());
    bytes.pop_back();
    ASSERT_TRUE(WriteBytes(path, bytes));
}

void RemoveListedImage(const std::wstring& copy)
{
    ASSERT_TRUE(DeleteFileW((copy + L"\\Application\\Images\\anim_busy.gif").c_str()));
}

// Files the install does not copy, that nobody lists: ignored.
void AddUnlistedFiles(const std::wstring& copy)
{
    ASSERT_TRUE(WriteBytes(copy + L"\\readme.txt", "read me"));
    ASSERT_TRUE(WriteBytes(copy + L"\\Application\\extra.dll", "not a library"));
    ASSERT_TRUE(WriteBytes(copy + L"\\Application\\Translations\\Tolvane_xx.qm", "no such language"));
}

const DamagedPackage kDamagedPackages[] = {
    {"a planted service tool", PlantServiceTool, L"Application\\Zerbex.exe differs from the release"},
    {"setup.ini changed by one byte", ChangeOneByteOfSetupIni, L"setup.ini differs from the release"},
    {"a translation cut short", CutTranslationShort,
     L"Application\\Translations\\Tolvane_de.qm is shorter than the release's"},
    {"a listed image missing", RemoveListedImage, L"Application\\Images\\anim_busy.gif is missing"},
    {"files nobody lists", AddUnlistedFiles, nullptr},
};

class PackageRecord : public Wizard
{
protected:
    struct Machine
    {
        std::map<std::wstring, DWORD> files;
        std::vector<std::wstring> entries;
    };
    Machine MachineNow() { return {DriveC(), RegSubkeyNames(HKEY_LOCAL_MACHINE, base + L"Uninstall", KEY_WOW64_64KEY)}; }
    void ExpectUnchanged(const Machine& before)
    {
        const Machine now = MachineNow();
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before.files, now.files)) << "nothing written";
        EXPECT_EQ(before.entries, now.entries) << "no Programs-list entry";
    }
};

}  // namespace

// The package proves itself before anything changes: a file that is not the
// release's makes the silent install answer 1603 and the wizard end on its
// failure screen, each naming the file and what is wrong with it, and
// nothing is written anywhere. Files the install does not copy are ignored.
TEST_F(PackageRecord, DamagedPackageChangesNothing)
{
    const std::wstring log = L"C:\\work\\setup.log";
    for (const DamagedPackage& c : kDamagedPackages)
    {
        SCOPED_TRACE(c.name);
        RemoveTree(L"C:\\work");
        const std::wstring copy = CopyOfPackage(true);
        c.damage(copy);
        if (HasFatalFailure())
            return;
        if (c.detail == nullptr)
        {
            EXPECT_EQ(0, Setup(copy, L"s \"log=" + log + L"\""));
            ExpectInstalled(copy);
            for (const wchar_t* extra : {L"\\readme.txt", L"\\extra.dll", L"\\Translations\\Tolvane_xx.qm"})
            {
                EXPECT_FALSE(Exists(dir + extra)) << "installed: " << extra;
            }
            continue;   // the last case: the install stays
        }
        const Machine before = MachineNow();
        EXPECT_EQ(1603, Setup(copy, L"s \"log=" + log + L"\""));
        ExpectUnchanged(before);
        std::string text;
        EXPECT_TRUE(ReadBytes(log, text));
        const std::wstring detail = c.detail;
        const std::string words(detail.begin(), detail.end());
        EXPECT_NE(std::string::npos, text.find("The installer's integrity check has failed: " + words + "."))
            << text;

        StartWizard(L"\"" + copy + L"\\setup.exe\"", kInstallTitle);
        // On a machine busy with other builds the first click can come
        // before the wizard answers; Install is disabled once it started.
        bool failed = false;
        for (int attempt = 0; attempt < 4 && !failed; ++attempt)
        {
            Click(IDC_INSTALL);
            failed = WaitForHeadline(IDS_INSTALL_FAILED, 15000);
        }
        ASSERT_TRUE(failed) << "the failure screen did not come";
        std::wstring reason = Text(IDS_FAIL_DAMAGED);
        ASSERT_NE(std::wstring::npos, reason.find(L"%1"));
        reason.replace(reason.find(L"%1"), 2, detail);
        ExpectScreen(kInstallFailed, reason);
        Click(IDOK);
        ExpectEndedWithoutLaunch("nothing is launched after a failure");
        ExpectUnchanged(before);
    }
}

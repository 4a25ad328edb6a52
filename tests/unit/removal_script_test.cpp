#include "engine/run/removal_script.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "engine/release/move_aside.h"
#include "engine/release/tagged_names.h"
#include "engine/filesystem/tree.h"
#include "tests/support/setup_ini_text.h"
#include "tests/support/windows_side.h"

namespace {

const char kSystem[] = "C:\\windows\\system32";

// The script for a folder on C:, as the command interpreter must read it.
std::string ExpectedScript(const std::string& dir, const std::string& system = kSystem)
{
    const char* lines[] = {
        "c:",
        "cd \"c:\\\"",
        "\"{sys}\\attrib.exe\" -r \"{dir}\\*\" /S /D",
        "set KQ_PASSES=0",
        ":DEL_DIR",
        "set /a KQ_PASSES+=1",
        "IF %KQ_PASSES% GTR 300 GOTO DEL_DONE",
        "IF %KQ_PASSES% GTR 1 \"{sys}\\ping.exe\" -n 2 127.0.0.1 >nul",
        "rd /s /q \"{dir}\"",
        "IF EXIST \"{dir}\" GOTO DEL_DIR",
        ":DEL_DONE",
        "del \"{dir}.bat\"",
    };
    std::string script;
    for (std::string line : lines)
    {
        for (size_t at; (at = line.find("{dir}")) != std::string::npos;)
            line.replace(at, 5, dir);
        for (size_t at; (at = line.find("{sys}")) != std::string::npos;)
            line.replace(at, 5, system);
        script += line + "\r\n";
    }
    return script;
}

std::string Compose(const wchar_t* dir, UINT codePage, bool* ok = nullptr,
                    const wchar_t* system = L"C:\\windows\\system32")
{
    char bytes[2 * kScriptChars];
    size_t size = 12345;
    bool composed = ComposeRemovalScript(dir, system, codePage, bytes, size);
    if (ok != nullptr)
        *ok = composed;
    return std::string(bytes, composed ? size : 0);
}

}  // namespace

TEST(RemovalScript, ExactBytes)
{
    const struct { const wchar_t* dir; const char* ascii; } cases[] = {
        {L"C:\\Program Files\\QRT50X", "C:\\Program Files\\QRT50X"},
        {L"C:\\Program Files (x86)\\QRT50X", "C:\\Program Files (x86)\\QRT50X"},
        {L"C:\\Programme\\Array Tools", "C:\\Programme\\Array Tools"},
    };
    for (const auto& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ExpectedScript(c.ascii), Compose(c.dir, 437, &ok)) << c.ascii;
        EXPECT_TRUE(ok);
    }
}

TEST(RemovalScript, WorksFromTheInstallFoldersDrive)
{
    std::string script = Compose(L"D:\\Program Files\\QRT50X", 437);
    EXPECT_EQ(0u, script.find("d:\r\ncd \"d:\\\"\r\n\"C:\\windows\\system32\\attrib.exe\" -r "
                              "\"D:\\Program Files\\QRT50X\\*\" /S /D\r\n"))
        << script;
    EXPECT_NE(std::string::npos, script.find("del \"D:\\Program Files\\QRT50X.bat\"\r\n"))
        << "the script lies beside the folder it removes";
}

TEST(RemovalScript, WrittenInTheOemCodePage)
{
    // U+00FC is 0x81 in code page 850 and in 437; U+00C6 is 0x92 in both.
    std::string script = Compose(L"C:\\Programme\\M\u00fcller \u00c6", 850);
    EXPECT_NE(std::string::npos, script.find("rd /s /q \"C:\\Programme\\M\x81ller \x92\"\r\n")) << script;

    // With the worldwide UTF-8 option the OEM code page is 65001: every
    // character has its form, and the flags of the other code pages are
    // refused by the platform there.
    const std::wstring dir = L"C:\\Program Files\\\u00dcberwachung \u7ba1\u7406";
    bool ok = false;
    script = Compose(dir.c_str(), CP_UTF8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ExpectedScript("C:\\Program Files\\\xc3\x9c" "berwachung \xe7\xae\xa1\xe7\x90\x86"), script);
}

// Every character that the command interpreter rewrites stays literal: %
// doubled, the rest inside quotes (with delayed expansion off for !).
TEST(RemovalScript, PercentSignsAreDoubled)
{
    const struct { const wchar_t* dir; const char* written; } cases[] = {
        {L"C:\\Program Files\\%1", "C:\\Program Files\\%%1"},
        {L"C:\\Program Files\\Tools 100%", "C:\\Program Files\\Tools 100%%"},
        {L"C:\\Program Files\\%X%", "C:\\Program Files\\%%X%%"},
        {L"C:\\Program Files\\%~dp0", "C:\\Program Files\\%%~dp0"},
        {L"C:\\Program Files\\!X! a^b&c", "C:\\Program Files\\!X! a^b&c"},
    };
    for (const auto& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ExpectedScript(c.written), Compose(c.dir, 437, &ok)) << c.written;
        EXPECT_TRUE(ok);
    }
    // The system folder's name too.
    bool ok = false;
    EXPECT_EQ(ExpectedScript("C:\\Program Files\\~rm00c0ffee", "C:\\W%%1\\system32"),
              Compose(L"C:\\Program Files\\~rm00c0ffee", 437, &ok, L"C:\\W%1\\system32"));
    EXPECT_TRUE(ok);
}

TEST(RemovalScript, Refusals)
{
    const struct { const wchar_t* dir; UINT codePage; } cases[] = {
        {L"", 437},
        {L"QRT50X", 437},
        {L"C:\\QRT50X", 437},                               // not below a Program Files folder
        {L"C:\\Program Files", 437},
        {L"C:\\Program Files\\", 437},
        {L"C:\\Windows\\QRT50X", 437},
        {L"C:\\Program Files\\QRT50X\\..", 437},
        {L"C:\\Program Files\\..\\QRT50X", 437},
        {L"C:\\Program Files\\a\\QRT50X", 437},
        {L"\\\\server\\Program Files\\QRT50X", 437},
        {L"C:\\Program Files\\\u4e2d\u6587", 437},          // no form in the code page
        {L"C:\\Program Files\\\u0141\u00f3d\u017a", 437},    // best fit would change the name
        {L"C:\\Program Files\\caf\u00e9\u03a9", 850},
    };
    for (const auto& c : cases)
    {
        bool ok = true;
        EXPECT_EQ("", Compose(c.dir, c.codePage, &ok)) << testing::PrintToString(std::wstring(c.dir));
        EXPECT_FALSE(ok);
    }
    bool ok = true;
    EXPECT_EQ("", Compose(L"C:\\Program Files\\QRT50X", 437, &ok, L"")) << "no system folder";
    std::wstring tooLong = L"C:\\Program Files\\" + std::wstring(MAX_PATH - 22, L'x');
    ok = true;
    Compose(tooLong.c_str(), 437, &ok);
    EXPECT_TRUE(ok) << "a long path that fits its buffer makes a script";
}

namespace {

std::wstring ProgramFiles()
{
    wchar_t folder[MAX_PATH] = L"";
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE);
    return folder;
}

// The running uninstaller: a program started from dir\Uninstall\setup.exe,
// with workingFolder as its current folder.
PROCESS_INFORMATION StartUninstaller(const std::wstring& dir, const wchar_t* title,
                                     const wchar_t* workingFolder = nullptr, const wchar_t* seconds = L"120")
{
    PROCESS_INFORMATION process = {};
    CreateDirectoryW(dir.c_str(), nullptr);
    CreateDirectoryW((dir + L"\\Uninstall").c_str(), nullptr);
    if (!CopyFileW(HelperPath(L"hung_window.exe").c_str(), (dir + L"\\Uninstall\\setup.exe").c_str(), FALSE))
        return process;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    std::wstring line = L"\"" + dir + L"\\Uninstall\\setup.exe\" " + title + L" " + seconds;
    if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, workingFolder, &startup, &process))
    {
        EXPECT_NE(nullptr, WaitForWindow(title, 30000)) << "the stand-in uninstaller " << title << " showed no window";
    }
    return process;
}

void EndUninstaller(PROCESS_INFORMATION& process)
{
    if (process.hProcess == nullptr)
        return;
    TerminateProcess(process.hProcess, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000)) << "the uninstaller did not end";
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
}

// An installation of ours in Program Files: the setup copy (a stand-in with
// the setup program's version resource) and its setup.ini naming the
// folder, the folders, a read-only file and a file the application made.
std::wstring MakeInstallation(const wchar_t* name)
{
    const std::wstring dir = ProgramFiles() + L"\\" + name;
    RemoveTree(dir);
    CreateDirectoryW(dir.c_str(), nullptr);
    for (const wchar_t* sub : {L"\\Uninstall", L"\\Images", L"\\Translations"})
        CreateDirectoryW((dir + sub).c_str(), nullptr);
    WriteBytes(dir + L"\\setup.ini", SetupIniSection(IniKey::AppName));
    WriteBytes(dir + L"\\Translations\\readonly.qm", "x");
    SetFileAttributesW((dir + L"\\Translations\\readonly.qm").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytes(dir + L"\\Cfg.KQ", "made by the application after the install");
    CopyFileW(HelperPath(L"hung_window.exe").c_str(), (dir + L"\\Uninstall\\setup.exe").c_str(), FALSE);
    WriteIniValue(dir + L"\\Uninstall\\setup.ini", IniKey::APPFolderName, name);
    return dir;
}

// Waits (at most timeoutMs) until a program of that name runs.
bool WaitForProcess(const wchar_t* exe, DWORD timeoutMs)
{
    for (DWORD waited = 0; CountProcesses(exe) == 0; waited += 50)
    {
        if (waited >= timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

}  // namespace

TEST(RemovalScript, HandsOverOnlyAMovedAsideFolder)
{
    const std::wstring programFiles = ProgramFiles();
    const std::wstring unsafe[] = {L"", L"C:\\", L"C:\\Program Files", L"C:\\Windows\\system32",
                                   programFiles + L"\\QRT50X", L"C:\\~rm0123abcd", programFiles + L"\\~rm0123abcg",
                                   programFiles + L"\\~rm0123abcd0"};
    for (const std::wstring& dir : unsafe)
    {
        CreateDirectoryW(dir.c_str(), nullptr);
        const auto before = ListFolder(dir);
        const auto parentBefore = ListFolder(programFiles);
        EXPECT_EQ(RemovalHandOver::Failed, HandOverRemoval(dir.c_str(), nullptr)) << dir;
        EXPECT_EQ(before, ListFolder(dir)) << dir;
        EXPECT_EQ(parentBefore, ListFolder(programFiles)) << dir << ": no script";
    }
    for (const std::wstring& dir : {unsafe[4], unsafe[5], unsafe[6], unsafe[7]})
        RemoveDirectoryW(dir.c_str());
}

// The uninstall moves the folder aside; the script beside that folder waits
// for the running uninstaller, then removes the folder and itself. An install
// made into the old name meanwhile is never touched.
TEST(RemovalScript, WaitsForTheUninstallerThenRemovesOnlyTheMovedFolder)
{
    const std::wstring dir = MakeInstallation(L"KqScriptTest");
    PROCESS_INFORMATION uninstaller = StartUninstaller(dir, L"KqScriptUninstaller");
    ASSERT_NE(nullptr, uninstaller.hProcess);

    wchar_t aside[MAX_PATH] = L"";
    ASSERT_TRUE(MoveInstallFolderAside(dir.c_str(), aside));
    ASSERT_TRUE(IsTagged(wcsrchr(aside, L'\\') + 1, Tag::Removal)) << aside;
    EXPECT_EQ(0u, std::wstring(aside).find(ProgramFiles() + L"\\")) << aside;
    EXPECT_FALSE(Exists(dir));
    // The reinstall, at once: its own mark and files.
    const std::wstring reinstall = MakeInstallation(L"KqScriptTest");
    const auto reinstalled = TreeSnapshot(reinstall);

    // The stand-in uninstaller is the program the script waits for.
    EXPECT_EQ(RemovalHandOver::Script, HandOverRemoval(aside, (std::wstring(aside) + L"\\Uninstall\\setup.exe").c_str()));
    const std::wstring script = std::wstring(aside) + L".bat";
    std::string written;
    EXPECT_TRUE(ReadBytes(script, written));
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(Compose(aside, GetOEMCP(), nullptr, system), written);

    // The script's second pass pauses: the first could not take the
    // running uninstaller.
    EXPECT_TRUE(WaitForProcess(L"ping.exe", 60000)) << "the script's pause never came; left: "
                                                    << testing::PrintToString(ListFolder(aside));
    EXPECT_TRUE(Exists(std::wstring(aside) + L"\\Uninstall\\setup.exe")) << "in use while the uninstaller runs";
    EXPECT_TRUE(Exists(script)) << "the script waits for the uninstaller";

    EndUninstaller(uninstaller);
    EXPECT_TRUE(WaitGone(aside, 120000)) << "left: " << testing::PrintToString(ListFolder(aside));
    EXPECT_TRUE(WaitGone(script, 60000)) << "the script did not delete itself";
    EXPECT_EQ(reinstalled, TreeSnapshot(reinstall)) << "the install made after the move is untouched";
    EXPECT_TRUE(RemovalLeftovers(dir).empty()) << testing::PrintToString(RemovalLeftovers(dir));
    RemoveTree(reinstall);
}

// A folder that cannot move as a whole (here: another program's current
// folder) moves entry by entry. The empty folder left behind is given a few
// seconds to be free (a console host outliving its tool for a moment): then
// nothing is left. A program that keeps it for good keeps the whole
// installation where it is: everything moves back.
TEST(RemovalScript, MovesEntryByEntryWhenTheFolderCannotMove)
{
    for (const wchar_t* seconds : {L"3", L"60"})
    {
        const bool freed = seconds[0] == L'3';
        SCOPED_TRACE(freed ? "the folder is free after three seconds" : "the folder stays in use");
        const std::wstring dir = MakeInstallation(L"KqHeldFolder");
        const std::wstring holderDir = ProgramFiles() + L"\\KqHolder";
        PROCESS_INFORMATION holder = StartUninstaller(holderDir, L"KqFolderHolder", dir.c_str(), seconds);
        ASSERT_NE(nullptr, holder.hProcess);
        const auto files = TreeSnapshot(dir);

        wchar_t aside[MAX_PATH] = L"";
        EXPECT_EQ(freed, MoveInstallFolderAside(dir.c_str(), aside));
        if (freed)
        {
            EXPECT_FALSE(Exists(dir)) << "not even the empty folder stays";
            std::map<std::wstring, DWORD> moved;
            for (const auto& entry : TreeSnapshot(aside))
                moved[dir + entry.first.substr(wcslen(aside))] = entry.second;
            EXPECT_EQ(files, moved);
            EXPECT_EQ(RemovalHandOver::Removed, HandOverRemoval(aside, nullptr)) << "nothing of it runs";
            EXPECT_FALSE(Exists(aside));
        }
        else
        {
            EXPECT_EQ(files, TreeSnapshot(dir)) << "everything is back";
            EXPECT_TRUE(RemovalLeftovers(dir).empty()) << testing::PrintToString(RemovalLeftovers(dir));
        }
        EndUninstaller(holder);
        RemoveTree(dir);
        RemoveTree(holderDir);
    }
}

// Windows cannot move a folder with a file in use below it, and a file that
// another program holds without sharing its deletion cannot move at all.
// The mark moves last: when anything stays, everything moves back, the
// installation stays whole with its mark, and a later uninstall can finish
// the work. (Wine moves such a folder as a whole; here another program's
// current folder keeps it from moving.)
TEST(RemovalScript, AFileThatCannotMoveKeepsTheInstallationWhole)
{
    const std::wstring dir = MakeInstallation(L"KqHeldFile");
    const std::wstring holderDir = ProgramFiles() + L"\\KqHolder2";
    PROCESS_INFORMATION holder = StartUninstaller(holderDir, L"KqFileHolder", dir.c_str());
    ASSERT_NE(nullptr, holder.hProcess);
    const auto files = TreeSnapshot(dir);
    HANDLE held = CreateFileW((dir + L"\\Cfg.KQ").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    wchar_t aside[MAX_PATH] = L"";
    EXPECT_FALSE(MoveInstallFolderAside(dir.c_str(), aside));
    EXPECT_EQ(L"", std::wstring(aside));
    EXPECT_EQ(files, TreeSnapshot(dir)) << "everything is back, the mark included";
    EXPECT_TRUE(RemovalLeftovers(dir).empty()) << testing::PrintToString(RemovalLeftovers(dir));
    CloseHandle(held);
    EndUninstaller(holder);

    // Once nothing holds it, a later uninstall finishes the work.
    EXPECT_TRUE(MoveInstallFolderAside(dir.c_str(), aside));
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(RemovalHandOver::Removed, HandOverRemoval(aside, nullptr));
    RemoveTree(dir);
    RemoveTree(holderDir);
}

// What is left in a moved-aside folder decides its hand-over: the running
// uninstaller's own file goes to the script (with the restart as a
// backstop); a file another program holds makes it wait for the restart. So
// does a folder left that others may change (here: another program holds
// it, and Everyone may write there): the script, which runs by path once
// setup has ended, could be led elsewhere by a link made in it meanwhile.
TEST(RemovalScript, OnlyTheOwnProgramIsLeftToTheScript)
{
    const struct
    {
        const char* what;
        const wchar_t* held;
        bool loosenedFolder;
        RemovalHandOver handOver;
    } cases[] = {
        {"the uninstaller's own file is left", L"\\Uninstall\\setup.exe", false, RemovalHandOver::Script},
        {"another program's file is left", L"\\Cfg.KQ", false, RemovalHandOver::Restart},
        {"a folder others may change is left beside the own file", L"\\Uninstall\\setup.exe", true,
         RemovalHandOver::Restart},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::wstring dir = MakeInstallation(L"KqHandOver");
        wchar_t aside[MAX_PATH] = L"";
        ASSERT_TRUE(MoveInstallFolderAside(dir.c_str(), aside));
        const std::wstring held = std::wstring(aside) + c.held;
        HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, holder) << held;
        HANDLE folderHolder = INVALID_HANDLE_VALUE;
        const std::wstring data = std::wstring(aside) + L"\\Data";
        if (c.loosenedFolder)
        {
            ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
            ASSERT_TRUE(SetFolderDacl(data, L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)"));
            folderHolder = CreateFileW(data.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, folderHolder);
        }
        const std::wstring own = std::wstring(aside) + L"\\Uninstall\\setup.exe";
        EXPECT_EQ(c.handOver, HandOverRemoval(aside, own.c_str()));
        std::vector<std::wstring> pending = PendingDeletions();
        EXPECT_NE(pending.end(), std::find(pending.begin(), pending.end(), L"\\??\\" + std::wstring(aside)))
            << "the restart removes the folder: " << testing::PrintToString(pending);
        if (c.handOver != RemovalHandOver::Script)
        {
            EXPECT_FALSE(Exists(std::wstring(aside) + L".bat")) << "no script";
        }
        CloseHandle(holder);
        if (folderHolder != INVALID_HANDLE_VALUE)
            CloseHandle(folderHolder);
        if (c.handOver == RemovalHandOver::Script)
        {
            EXPECT_TRUE(WaitGone(aside, 120000)) << "the script removes it once the program has ended";
        }
        RemoveTree(aside);
        DeleteFileW((std::wstring(aside) + L".bat").c_str());
    }
}

// The silent uninstall's answer: 0 only for work done, 1605 only when
// nothing of the product was there.
TEST(RemovalScript, ExitCodeOfTheSilentUninstall)
{
    const struct { bool complete; FailureReason reason; RemovalHandOver handOver; int code; } cases[] = {
        {true, FailureReason::None, RemovalHandOver::Removed, 0},
        {true, FailureReason::None, RemovalHandOver::Script, 0},
        {true, FailureReason::None, RemovalHandOver::Restart, 3010},
        {true, FailureReason::None, RemovalHandOver::Failed, 1603},
        {false, FailureReason::ServiceFailed, RemovalHandOver::Removed, 1603},
        {false, FailureReason::ServiceFailed, RemovalHandOver::Script, 1603},
        {false, FailureReason::ServiceFailed, RemovalHandOver::Restart, 1603},
        {false, FailureReason::ServiceFailed, RemovalHandOver::Failed, 1603},
        {false, FailureReason::NothingInstalled, RemovalHandOver::Removed, 1605},
        {false, FailureReason::FolderInUse, RemovalHandOver::Removed, 1603},
    };
    for (const auto& c : cases)
    {
        SetupOutcome outcome = {};
        outcome.reason = c.reason;
        const bool done = WithHandOver(c.complete, c.handOver, L"C:\\Program Files\\~rm00000000", outcome);
        EXPECT_EQ(c.code, ExitCodeOf(done, outcome)) << c.complete << " " << static_cast<int>(c.handOver);
        EXPECT_EQ(done, outcome.reason == c.reason && c.reason == FailureReason::None)
            << "a removal not done carries its reason";
    }
}

// A folder that is missing, holds no installation of ours or is a link is
// not moved.
TEST(RemovalScript, NothingMovesWithoutAnInstallation)
{
    const std::wstring dir = ProgramFiles() + L"\\KqNotOurs";
    RemoveTree(dir);
    wchar_t aside[MAX_PATH] = L"poison";
    EXPECT_FALSE(MoveInstallFolderAside(dir.c_str(), aside)) << "no folder";
    EXPECT_EQ(std::wstring(), aside);

    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\setup.ini", "another product's file"));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\Uninstall").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\Uninstall\\setup.exe").c_str(), nullptr));
    EXPECT_FALSE(MoveInstallFolderAside(dir.c_str(), aside)) << "a folder named setup.exe is no mark";
    EXPECT_EQ(std::wstring(), aside);
    EXPECT_TRUE(Exists(dir + L"\\setup.ini"));
    EXPECT_TRUE(RemovalLeftovers(dir).empty());
    RemoveTree(dir);
}

// A name the OEM code page cannot carry is named by the folder's short name,
// which the script can carry and which names the same folder.
TEST(RemovalScript, ShortNameForANameOutsideTheCodePage)
{
    const std::wstring dir = ProgramFiles() + L"\\\u00dcberwachung \u7ba1\u7406";
    RemoveTree(dir);
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    char bytes[2 * kScriptChars];
    size_t size = 0;
    EXPECT_FALSE(ComposeRemovalScript(dir.c_str(), L"C:\\windows\\system32", 437, bytes, size));

    wchar_t shortDir[MAX_PATH] = L"";
    ASSERT_TRUE(ShortInstallFolder(dir.c_str(), shortDir));
    EXPECT_EQ(0u, std::wstring(shortDir).find(ProgramFiles() + L"\\")) << shortDir;
    EXPECT_TRUE(ComposeRemovalScript(shortDir, L"C:\\windows\\system32", 437, bytes, size)) << shortDir;
    wchar_t longDir[MAX_PATH] = L"";
    ASSERT_NE(0u, GetLongPathNameW(shortDir, longDir, MAX_PATH));
    EXPECT_EQ(dir, longDir);
    RemoveTree(dir);
}

// Without a script, what is left goes at the next restart: what can be
// deleted goes now, the running uninstaller and the folders are scheduled,
// each file before its folder.
TEST(RemovalScript, RemovesTheRestAtTheNextRestart)
{
    const std::wstring dir = ProgramFiles() + L"\\KqRestartTest";
    RemoveTree(dir);
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\Translations").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\Translations\\a.qm", "x"));
    SetFileAttributesW((dir + L"\\Translations\\a.qm").c_str(), FILE_ATTRIBUTE_READONLY);
    PROCESS_INFORMATION uninstaller = StartUninstaller(dir, L"KqRestartUninstaller");
    ASSERT_NE(nullptr, uninstaller.hProcess);

    ClearPendingDeletions();

    EXPECT_TRUE(RemoveTree(dir.c_str(), true));
    EXPECT_FALSE(Exists(dir + L"\\Translations")) << "deleted at once";
    EXPECT_TRUE(Exists(dir + L"\\Uninstall\\setup.exe")) << "in use";

    std::vector<std::wstring> sources = PendingDeletions();
    const std::vector<std::wstring> expected = {L"\\??\\" + dir + L"\\Uninstall\\setup.exe",
                                                L"\\??\\" + dir + L"\\Uninstall", L"\\??\\" + dir};
    EXPECT_EQ(expected, sources);
    ClearPendingDeletions();
    EndUninstaller(uninstaller);
    RemoveTree(dir);
}

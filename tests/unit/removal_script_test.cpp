#include "engine/removal_script.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/windows_side.h"

namespace {

// The script for an install folder on C:, as the command interpreter must read it.
std::string ExpectedScript(const std::string& dir)
{
    const char* lines[] = {
        "c:",
        "cd \"c:\\\"",
        "attrib -r \"{dir}\\*\" /S /D",
        "set KQ_PASSES=0",
        ":DEL_DIR",
        "set /a KQ_PASSES+=1",
        "IF %KQ_PASSES% GTR 300 GOTO DEL_DONE",
        "IF %KQ_PASSES% GTR 1 ping -n 2 127.0.0.1 >nul",
        "rd /s /q \"{dir}\\Uninstall\"",
        "rd /s /q \"{dir}\"",
        "IF EXIST \"{dir}\\Uninstall\\setup.exe\" GOTO DEL_DIR",
        "IF EXIST \"{dir}\\setup.ini\" GOTO DEL_DIR",
        ":DEL_DONE",
        "rd \"{dir}\\Images\"",
        "rd \"{dir}\\Translations\"",
        "rd \"{dir}\"",
        "del \"c:\\KqUninst.bat\"",
    };
    std::string script;
    for (std::string line : lines)
    {
        for (size_t at; (at = line.find("{dir}")) != std::string::npos;)
            line.replace(at, 5, dir);
        script += line + "\r\n";
    }
    return script;
}

std::string Compose(const wchar_t* dir, UINT codePage, bool* ok = nullptr)
{
    char bytes[2 * kScriptChars];
    size_t size = 12345;
    bool composed = ComposeRemovalScript(dir, codePage, bytes, size);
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
    EXPECT_EQ(0u, script.find("d:\r\ncd \"d:\\\"\r\nattrib -r \"D:\\Program Files\\QRT50X\\*\" /S /D\r\n"))
        << script;
    EXPECT_NE(std::string::npos, script.find("del \"c:\\KqUninst.bat\"\r\n")) << "the script itself stays on C:";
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
    std::wstring tooLong = L"C:\\Program Files\\" + std::wstring(MAX_PATH - 18, L'x');
    bool ok = true;
    Compose(tooLong.c_str(), 437, &ok);
    EXPECT_TRUE(ok) << "a long path that fits its buffer makes a script";
}

TEST(RemovalScript, NothingIsWrittenForAnUnsafeFolder)
{
    DeleteFileW(kRemovalScriptPath);
    SetupConfig config = {};
    const wchar_t* unsafe[] = {L"", L"C:\\", L"C:\\Program Files", L"C:\\Windows\\system32"};
    for (const wchar_t* dir : unsafe)
    {
        wcscpy(config.InstallPath, dir);
        RunSelfRemovalScript(config);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kRemovalScriptPath)) << dir;
    }
}

// The script waits for a running uninstaller, then removes the folder and itself.
TEST(RemovalScript, WaitsForTheUninstallerThenRemovesEverything)
{
    wchar_t programFiles[MAX_PATH] = L"";
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
    const std::wstring dir = std::wstring(programFiles) + L"\\KqScriptTest";
    RemoveTree(dir);
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    for (const wchar_t* sub : {L"\\Uninstall", L"\\Images", L"\\Translations"})
        ASSERT_TRUE(CreateDirectoryW((dir + sub).c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\setup.ini", "[Startup]\r\n"));
    ASSERT_TRUE(WriteBytes(dir + L"\\Translations\\readonly.qm", "x"));
    SetFileAttributesW((dir + L"\\Translations\\readonly.qm").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(WriteBytes(dir + L"\\Cfg.KQ", "made by the application after the install"));
    ASSERT_TRUE(CopyFileW(HelperPath(L"hung_window.exe").c_str(), (dir + L"\\Uninstall\\setup.exe").c_str(), FALSE));
    ASSERT_TRUE(WriteBytes(kRemovalScriptPath, "an earlier script"));

    // The uninstaller still runs: its program file is in use.
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION uninstaller = {};
    std::wstring line = L"\"" + dir + L"\\Uninstall\\setup.exe\" KqScriptUninstaller 60";
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &uninstaller));
    ASSERT_NE(nullptr, WaitForWindow(L"KqScriptUninstaller", 10000));

    SetupConfig config = {};
    wcscpy(config.InstallPath, dir.c_str());
    RunSelfRemovalScript(config);

    std::string expected = Compose(dir.c_str(), GetOEMCP());
    std::string written;
    EXPECT_TRUE(ReadBytes(kRemovalScriptPath, written));
    EXPECT_EQ(expected, written) << "the earlier script is replaced";
    Sleep(3000);
    EXPECT_TRUE(Exists(dir + L"\\Uninstall\\setup.exe")) << "in use while the uninstaller runs";
    EXPECT_TRUE(Exists(kRemovalScriptPath)) << "the script waits for the uninstaller";

    TerminateProcess(uninstaller.hProcess, 0);
    WaitForSingleObject(uninstaller.hProcess, 5000);
    CloseHandle(uninstaller.hProcess);
    CloseHandle(uninstaller.hThread);
    for (int i = 0; i < 300 && (Exists(dir) || Exists(kRemovalScriptPath)); ++i)
        Sleep(100);
    EXPECT_FALSE(Exists(dir)) << testing::PrintToString(ListFolder(dir));
    EXPECT_FALSE(Exists(kRemovalScriptPath));
    RemoveTree(dir);
}

namespace {

std::wstring ProgramFiles()
{
    wchar_t folder[MAX_PATH] = L"";
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE);
    return folder;
}

// The running uninstaller: a program started from dir\Uninstall\setup.exe.
PROCESS_INFORMATION StartUninstaller(const std::wstring& dir, const wchar_t* title)
{
    PROCESS_INFORMATION process = {};
    CreateDirectoryW((dir + L"\\Uninstall").c_str(), nullptr);
    if (!CopyFileW(HelperPath(L"hung_window.exe").c_str(), (dir + L"\\Uninstall\\setup.exe").c_str(), FALSE))
        return process;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    std::wstring line = L"\"" + dir + L"\\Uninstall\\setup.exe\" " + title + L" 60";
    if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        WaitForWindow(title, 10000);
    return process;
}

void EndUninstaller(PROCESS_INFORMATION& process)
{
    if (process.hProcess == nullptr)
        return;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
}

}  // namespace

// A folder that is missing or holds no installation of ours gets no script.
TEST(RemovalScript, NothingIsWrittenWithoutAnInstallation)
{
    DeleteFileW(kRemovalScriptPath);
    const std::wstring dir = ProgramFiles() + L"\\KqNotOurs";
    RemoveTree(dir);
    SetupConfig config = {};
    wcscpy(config.InstallPath, dir.c_str());
    RunSelfRemovalScript(config);
    EXPECT_FALSE(Exists(kRemovalScriptPath)) << "no folder";

    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\setup.ini", "another product's file"));
    RunSelfRemovalScript(config);
    Sleep(1500);
    EXPECT_FALSE(Exists(kRemovalScriptPath)) << "no setup copy in the folder";
    EXPECT_TRUE(Exists(dir + L"\\setup.ini"));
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
    EXPECT_FALSE(ComposeRemovalScript(dir.c_str(), 437, bytes, size));

    wchar_t shortDir[MAX_PATH] = L"";
    ASSERT_TRUE(ShortInstallFolder(dir.c_str(), shortDir));
    EXPECT_EQ(0u, std::wstring(shortDir).find(ProgramFiles() + L"\\")) << shortDir;
    EXPECT_TRUE(ComposeRemovalScript(shortDir, 437, bytes, size)) << shortDir;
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

    const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_ALL_ACCESS, &key));
    RegDeleteValueW(key, L"PendingFileRenameOperations");

    EXPECT_TRUE(RemoveAtRestart(dir.c_str()));
    EXPECT_FALSE(Exists(dir + L"\\Translations")) << "deleted at once";
    EXPECT_TRUE(Exists(dir + L"\\Uninstall\\setup.exe")) << "in use";

    // The value is pairs of names, source then (empty) target.
    wchar_t data[4096] = {};
    DWORD size = sizeof(data) - 2 * sizeof(wchar_t);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(data), &size));
    std::vector<std::wstring> sources;
    for (const wchar_t* p = data; *p != L'\0' || p[1] != L'\0';)
    {
        sources.push_back(p);
        p += wcslen(p) + 1;
        p += wcslen(p) + 1;   // the empty target
        if (p >= data + size / sizeof(wchar_t))
            break;
    }
    const std::vector<std::wstring> expected = {L"\\??\\" + dir + L"\\Uninstall\\setup.exe",
                                                L"\\??\\" + dir + L"\\Uninstall", L"\\??\\" + dir};
    EXPECT_EQ(expected, sources);
    RegDeleteValueW(key, L"PendingFileRenameOperations");
    RegCloseKey(key);
    EndUninstaller(uninstaller);
    RemoveTree(dir);
}

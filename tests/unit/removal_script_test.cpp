#include "engine/removal_script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The script for an install folder on C:, as the command interpreter must read it.
std::string ExpectedScript(const std::string& dir)
{
    const char* lines[] = {
        "c:",
        "cd \"{dir}\"",
        "attrib /S /D -r",
        "cd \"c:\\\"",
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
    EXPECT_EQ(0u, script.find("d:\r\ncd \"D:\\Program Files\\QRT50X\"\r\nattrib /S /D -r\r\ncd \"d:\\\"\r\n"))
        << script;
    EXPECT_NE(std::string::npos, script.find("del \"c:\\KqUninst.bat\"\r\n")) << "the script itself stays on C:";
}

TEST(RemovalScript, WrittenInTheOemCodePage)
{
    // U+00FC is 0x81 in code page 850 and in 437; U+00C6 is 0x92 in both.
    std::string script = Compose(L"C:\\Programme\\M\u00fcller \u00c6", 850);
    EXPECT_NE(std::string::npos, script.find("cd \"C:\\Programme\\M\x81ller \x92\"\r\n")) << script;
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

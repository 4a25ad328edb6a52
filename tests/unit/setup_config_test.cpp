#include "config/setup_config.h"

#include <gtest/gtest.h>

#include <string>

#include "app/platform_probes.h"
#include "config/setup_ini_keys.h"
#include "tests/support/setup_ini_text.h"
#include "tests/support/windows_side.h"

namespace {

// The Program Files folder that the test's situation (prefix, locale) must give.
std::wstring ExpectedInstallPath(const std::wstring& folderName)
{
    return L"C:\\" + Env(L"EXPECT_PROGRAM_FILES") + L"\\" + folderName;
}

class SetupConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Env(L"EXPECT_PROGRAM_FILES").empty()) << "run through tests/wine/run.sh with the situation set";
    }

    SetupConfig Read(const std::string& ini)
    {
        if (ini.empty())
            DeleteFileW((folder.Path() + L"setup.ini").c_str());
        else
            folder.Write(L"setup.ini", ini);
        SetupConfig config;
        memset(&config, 0x5A, sizeof(config));   // poison: the reader must clear everything
        ReadSetupConfig(folder.Path().c_str(), IsRunningUnderWow64(), config);
        return config;
    }

    TempFolder folder;
};

}  // namespace

TEST(PlatformProbes, Wow64MatchesThePrefix)
{
    EXPECT_EQ(_wtoi(Env(L"EXPECT_WOW64").c_str()), IsRunningUnderWow64());
}

// Each key as setup.ini gives it, its default when the file or the key is
// missing, and an empty value kept empty (an empty folder name makes no
// install folder).
TEST_F(SetupConfigTest, ReadsEachKeyOrItsDefault)
{
    auto fallback = [](IniKey key) { return KeyOf(key).fallback; };
    const struct
    {
        const char* what;
        std::string ini;
        const wchar_t *folderName, *installFolder, *fileName, *appName, *company, *version;
        LONG launch;
    } cases[] = {
        {"no setup.ini", "", fallback(IniKey::APPFolderName), fallback(IniKey::APPFolderName),
         fallback(IniKey::APPFileName), fallback(IniKey::AppName), fallback(IniKey::CompanyName),
         fallback(IniKey::Version), FlagFallback(KeyOf(IniKey::LaunchAPInSilentMode))},
        {"every key",
         SetupIniText({{IniKey::APPFolderName, "Array Tools"}, {IniKey::APPFileName, "tool.exe"},
                       {IniKey::LaunchAPInSilentMode, "1"}, {IniKey::AppName, "Array Manager"},
                       {IniKey::CompanyName, "Maker"}, {IniKey::Version, "2.1"}}),
         L"Array Tools", L"Array Tools", L"tool.exe", L"Array Manager", L"Maker", L"2.1", 1},
        {"empty values", SetupIniText({{IniKey::APPFolderName, ""}, {IniKey::AppName, ""}}), L"", nullptr,
         fallback(IniKey::APPFileName), L"", fallback(IniKey::CompanyName), fallback(IniKey::Version),
         FlagFallback(KeyOf(IniKey::LaunchAPInSilentMode))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetupConfig config = Read(c.ini);
        EXPECT_STREQ(c.folderName, config.APPFolderName);
        EXPECT_EQ(c.installFolder != nullptr ? ExpectedInstallPath(c.installFolder) : L"",
                  std::wstring(config.InstallPath));
        EXPECT_STREQ(c.fileName, config.APPFileName);
        EXPECT_STREQ(c.appName, config.AppName);
        EXPECT_STREQ(c.company, config.CompanyName);
        EXPECT_STREQ(c.version, config.Version);
        EXPECT_EQ(c.launch, config.LaunchAPInSilentMode);
    }
}

TEST_F(SetupConfigTest, LaunchFlagIsZeroOrOne)
{
    const struct { const char* value; LONG expected; } cases[] = {
        {"5", 1}, {"1", 1}, {"0", 0}, {"abc", 0}, {nullptr, FlagFallback(KeyOf(IniKey::LaunchAPInSilentMode))},
    };
    for (const auto& c : cases)
    {
        const std::string ini = c.value != nullptr ? SetupIniText({{IniKey::LaunchAPInSilentMode, c.value}})
                                                   : SetupIniSection(IniKey::LaunchAPInSilentMode);
        EXPECT_EQ(c.expected, Read(ini).LaunchAPInSilentMode) << (c.value ? c.value : "(missing)");
    }
}

TEST_F(SetupConfigTest, LongValueIsCutTo259)
{
    std::string longName(300, 'N');
    SetupConfig config = Read(SetupIniText({{IniKey::AppName, longName}}));
    EXPECT_EQ(std::wstring(259, L'N'), config.AppName);
    // A folder name that long makes no install path that fits: refused, not cut.
    config = Read(SetupIniText({{IniKey::APPFolderName, longName}}));
    EXPECT_EQ(259u, wcslen(config.APPFolderName));
    EXPECT_STREQ(L"", config.InstallPath);
}

TEST_F(SetupConfigTest, UnsafeNamesLeaveNoInstallPath)
{
    const char* unsafe[] = {".", "..", "...", " ", "a\\..\\..", "..\\x", "C:", "C:\\", "x/y", "a*b", "a?", "a|b",
                            "a<b", "a>b", "a\"b", "tab\there", "trailing.", "..x", "..%X%",
                            // device names, with or without an extension
                            "CON", "con", "nul.txt", "Prn .log", "AUX.tar.gz", "COM1", "lpt9.x"};
    for (const char* name : unsafe)
    {
        SetupConfig config = Read(SetupIniText({{IniKey::APPFolderName, name}}));
        EXPECT_STREQ(L"", config.InstallPath) << name;
    }
    // Names that only look like devices are folders like any other.
    for (const char* name : {"CONSOLE", "NULL", "COM10", "LPT0", "xCON", "con-tools", "%1", "a&b", "!X!", ".x", "a..b"})
    {
        SetupConfig config = Read(SetupIniText({{IniKey::APPFolderName, name}}));
        EXPECT_NE(L"", std::wstring(config.InstallPath)) << name;
    }
    SetupConfig config = Read(SetupIniText({{IniKey::APPFileName, "..\\..\\windows\\notepad.exe"}}));
    EXPECT_STREQ(L"", config.APPFileName);
    EXPECT_EQ(ExpectedInstallPath(KeyOf(IniKey::APPFolderName).fallback), config.InstallPath);
}

TEST(PlainNameRule, TellsWhyANameIsNotPlain)
{
    const struct { const wchar_t* name; NameFault fault; } cases[] = {
        {L"", NameFault::Empty},
        {L"readme.", NameFault::TrailingDotOrBlank},
        {L"readme ", NameFault::TrailingDotOrBlank},
        {L"..", NameFault::TrailingDotOrBlank},
        {L"..x", NameFault::LeadingDots},
        {L"a\tb", NameFault::ControlCharacter},
        {L"a\nb", NameFault::ControlCharacter},
        {L"a\\b", NameFault::PathCharacter},
        {L"x:y", NameFault::PathCharacter},
        {L"a|b", NameFault::PathCharacter},
        {L"con.txt", NameFault::DeviceName},
        {L"LPT9", NameFault::DeviceName},
        // Windows reads the superscript digits 1 to 3 after COM and LPT as digits.
        {L"COM\u00B9", NameFault::DeviceName},
        {L"com\u00B2.log", NameFault::DeviceName},
        {L"LPT\u00B3 .x", NameFault::DeviceName},
        {L"COM\u2074", NameFault::None},   // superscript four names no device
        {L"COM\u00B9x", NameFault::None},
        {L"readme.txt", NameFault::None},
        {L".hidden", NameFault::None},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(static_cast<int>(c.fault), static_cast<int>(FindNameFault(c.name))) << c.name;
        EXPECT_EQ(c.fault == NameFault::None, IsPlainName(c.name)) << c.name;
    }
}

TEST(GetFolderOfPath, KeepsUpToTheLastBackslash)
{
    const struct { const wchar_t* path; const wchar_t* folder; } cases[] = {
        {L"C:\\Setup\\setup.exe", L"C:\\Setup\\"},
        {L"C:\\WINDOWS", L"C:\\"},
        {L"C:\\Setup\\", L"C:\\Setup\\"},
        {L"setup.exe", L""},
        {L"", L""},
        {L"C:/a/b.exe", L""},
        {L"\\\\server\\share\\s.exe", L"\\\\server\\share\\"},
    };
    for (const auto& c : cases)
    {
        wchar_t out[MAX_PATH] = L"poison";
        GetFolderOfPath(c.path, out);
        EXPECT_STREQ(c.folder, out) << c.path;
    }
}

TEST(InstallPathRule, ProgramFilesName)
{
    EXPECT_STREQ(L"Program Files (x86)", ProgramFilesName(true, 0x0407));
    EXPECT_STREQ(L"Programme", ProgramFilesName(false, 0x0807));   // German (Switzerland)
    EXPECT_STREQ(L"Programme", ProgramFilesName(false, 0x0407));
    EXPECT_STREQ(L"Program Files", ProgramFilesName(false, 0x0409));
    EXPECT_STREQ(L"Program Files", ProgramFilesName(false, 0x0410));
}

TEST(InstallPathRule, ComposesBesideTheWindowsFolder)
{
    const struct { const wchar_t* windowsDir; const wchar_t* expected; } cases[] = {
        {L"C:\\WINDOWS", L"C:\\Program Files\\QRT50X"},
        {L"D:\\WINNT", L"D:\\Program Files\\QRT50X"},
        {L"C:\\Users\\x\\WINDOWS", L"C:\\Users\\x\\Program Files\\QRT50X"},
        {L"WINDOWS", L""},   // no folder part: nothing to build on
    };
    for (const auto& c : cases)
    {
        wchar_t out[MAX_PATH] = L"poison";
        ComposeInstallPath(c.windowsDir, L"Program Files", L"QRT50X", out);
        EXPECT_STREQ(c.expected, out) << c.windowsDir;
    }
}

TEST(InstallPathRule, RefusesAPathThatDoesNotFit)
{
    std::wstring name(MAX_PATH - wcslen(L"C:\\Program Files\\"), L'n');   // one too many
    wchar_t out[MAX_PATH] = L"poison";
    EXPECT_FALSE(ComposeInstallPath(L"C:\\WINDOWS", L"Program Files", name.c_str(), out));
    EXPECT_STREQ(L"", out);
    name.pop_back();
    EXPECT_TRUE(ComposeInstallPath(L"C:\\WINDOWS", L"Program Files", name.c_str(), out));
    EXPECT_EQ(MAX_PATH - 1u, wcslen(out));
}

// Devices that a file system without them (Wine's) would make as ordinary
// folders: COM and LPT with superscript digits, the console and the clock.
TEST(PlainName, DeviceNamesOfEveryKind)
{
    for (const wchar_t* name : {L"COM\u00B9", L"COM\u00B2", L"COM\u00B3", L"LPT\u00B9", L"LPT\u00B2", L"LPT\u00B3",
                                L"com\u00B9.txt", L"Lpt\u00B3 .log", L"CONIN$", L"conin$.x", L"CONOUT$", L"ConOut$ .a.b",
                                L"CLOCK$", L"clock$.tools"})
        EXPECT_FALSE(IsPlainName(name)) << testing::PrintToString(std::wstring(name));
    for (const wchar_t* name : {L"COM\u2074", L"COM\u00B9\u00B9", L"xCOM\u00B9", L"CONIN", L"CONOUT", L"CLOCK",
                                L"CLOCK$$", L"$CONIN$", L"LPT\u00B9x"})
        EXPECT_TRUE(IsPlainName(name)) << testing::PrintToString(std::wstring(name));
}

// The install folder lies in the folder the system names for Program Files;
// only when it names none does the rule of the Windows folder choose, and
// then never Programme, which a user may have made at the drive's root.
TEST(InstallPathRule, TheSystemsProgramFilesFolder)
{
    const struct
    {
        const wchar_t* windowsDir;
        bool wow64;
        LANGID language;
        const wchar_t* system;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\WINDOWS", false, 0x0409, L"C:\\Program Files", L"C:\\Program Files\\QRT50X"},
        {L"C:\\WINDOWS", true, 0x0409, L"C:\\Program Files (x86)", L"C:\\Program Files (x86)\\QRT50X"},
        // German Windows XP: its own folder is Programme.
        {L"C:\\WINDOWS", false, 0x0407, L"C:\\Programme", L"C:\\Programme\\QRT50X"},
        // An English Windows set to German has none: its own folder counts.
        {L"C:\\WINDOWS", false, 0x0407, L"C:\\Program Files", L"C:\\Program Files\\QRT50X"},
        {L"C:\\WINDOWS", true, 0x0407, L"C:\\Program Files (x86)", L"C:\\Program Files (x86)\\QRT50X"},
        // Wherever the system put it, with or without a final backslash.
        {L"C:\\WINDOWS", false, 0x0409, L"D:\\Program Files\\", L"D:\\Program Files\\QRT50X"},
        {L"C:\\WINDOWS", false, 0x0409, L"d:\\apps\\program files", L"d:\\apps\\program files\\QRT50X"},
        // Folders the uninstall would not know as a Program Files folder, or no folder at all.
        {L"C:\\WINDOWS", false, 0x0409, L"D:\\Apps", L""},
        {L"C:\\WINDOWS", false, 0x0409, L"C:\\", L""},
        {L"C:\\WINDOWS", false, 0x0409, L"Program Files", L""},
        {L"C:\\WINDOWS", false, 0x0409, L"\\\\server\\share\\Program Files", L""},
        {L"C:\\WINDOWS", false, 0x0409, L"C:\\x\\..\\Program Files", L""},
        // The system names none: the rule, but never Programme.
        {L"C:\\WINDOWS", false, 0x0409, L"", L"C:\\Program Files\\QRT50X"},
        {L"D:\\WINNT", true, 0x0407, L"", L"D:\\Program Files (x86)\\QRT50X"},
        {L"C:\\WINDOWS", false, 0x0407, L"", L""},
    };
    for (const auto& c : cases)
    {
        wchar_t out[MAX_PATH] = L"poison";
        EXPECT_EQ(c.expected[0] != L'\0', ChooseInstallPath(c.windowsDir, c.wow64, c.language, c.system, L"QRT50X", out))
            << testing::PrintToString(std::wstring(c.system));
        EXPECT_STREQ(c.expected, out) << testing::PrintToString(std::wstring(c.system));
    }
    wchar_t out[MAX_PATH] = L"poison";
    EXPECT_FALSE(ChooseInstallPath(L"C:\\WINDOWS", false, 0x0409, L"C:\\Program Files", L"..", out));
    EXPECT_STREQ(L"", out);
}

// What the system of the test's situation names (tests/wine/run.sh).
TEST_F(SetupConfigTest, SystemNamesItsProgramFilesFolder)
{
    wchar_t folder[MAX_PATH] = L"poison";
    ASSERT_TRUE(ReadSystemProgramFiles(folder));
    EXPECT_EQ(L"C:\\" + Env(L"EXPECT_PROGRAM_FILES"), folder);
}

#include "app/setup_app.h"

#include <gtest/gtest.h>

#include <vector>
#include <string>

namespace {

struct Flags { int delPkg; int silent; };

Flags Parse(std::vector<const wchar_t*> args)
{
    args.insert(args.begin(), L"setup.exe");
    CSetupCommandLineInfo info;
    CWinApp::ParseArguments(info, static_cast<int>(args.size()), args.data());
    return {info.m_bDelPkg, info.m_bSilent};
}

// Parses args as setup.exe's command line; shown gets them for messages.
void ParseAll(std::vector<const wchar_t*> args, CSetupCommandLineInfo& info, std::wstring& shown)
{
    for (const wchar_t* a : args)
        shown += std::wstring(a) + L" ";
    args.insert(args.begin(), L"setup.exe");
    CWinApp::ParseArguments(info, static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(CommandLine, Switches)
{
    const struct { std::vector<const wchar_t*> args; int delPkg; int silent; } cases[] = {
        {{}, 0, 0},
        {{L"s"}, 0, 1},
        {{L"/S"}, 0, 1},
        {{L"-s"}, 0, 1},
        {{L"--s"}, 0, 0},          // only one leading '-' is stripped
        {{L"s.exe"}, 0, 0},        // the whole argument must match
        {{L"silent"}, 0, 0},
        {{L"delpkg"}, 1, 0},
        {{L"DELPKG"}, 1, 0},
        {{L"/delpkg"}, 1, 0},
        {{L"-DelPkg"}, 1, 0},
        {{L"s", L"delpkg"}, 1, 1},
        {{L"delpkg", L"s", L"s"}, 1, 1},
        {{L"file.txt", L"/p", L"/dde"}, 0, 0},   // the framework's own meanings do not apply
        {{L"\u0130"}, 0, 0},       // only ASCII letters fold
    };
    for (const auto& c : cases)
    {
        Flags flags = Parse(c.args);
        std::wstring shown;
        for (const wchar_t* a : c.args)
            shown += std::wstring(a) + L" ";
        EXPECT_EQ(c.delPkg, flags.delPkg) << testing::PrintToString(shown);
        EXPECT_EQ(c.silent, flags.silent) << testing::PrintToString(shown);
    }
}

// "quiet" is a switch like the others; with "delpkg" it makes the uninstall
// windowless, without it it is the silent install. "s" never makes the
// uninstall windowless: "delpkg" wins over it.
TEST(CommandLine, RunModes)
{
    const struct { std::vector<const wchar_t*> args; int quiet; RunMode mode; } cases[] = {
        {{}, 0, RunMode::InstallWizard},
        {{L"s"}, 0, RunMode::SilentInstall},
        {{L"quiet"}, 1, RunMode::SilentInstall},
        {{L"/QUIET"}, 1, RunMode::SilentInstall},
        {{L"-Quiet", L"s"}, 1, RunMode::SilentInstall},
        {{L"delpkg"}, 0, RunMode::UninstallWizard},
        {{L"delpkg", L"s"}, 0, RunMode::UninstallWizard},
        {{L"s", L"delpkg"}, 0, RunMode::UninstallWizard},
        {{L"delpkg", L"quiet"}, 1, RunMode::SilentUninstall},
        {{L"/quiet", L"-delpkg"}, 1, RunMode::SilentUninstall},
        {{L"quiet", L"s", L"DELPKG"}, 1, RunMode::SilentUninstall},
        {{L"delpkg", L"--quiet"}, 0, RunMode::UninstallWizard},   // only one leading '-' is stripped
        {{L"delpkg", L"quiet.exe"}, 0, RunMode::UninstallWizard},
        {{L"delpkg", L"q"}, 0, RunMode::UninstallWizard},
        {{L"delpkg", L"quiet "}, 0, RunMode::UninstallWizard},
    };
    for (const auto& c : cases)
    {
        CSetupCommandLineInfo info;
        std::wstring shown;
        ParseAll(c.args, info, shown);
        EXPECT_EQ(c.quiet, info.m_bQuiet) << testing::PrintToString(shown);
        EXPECT_EQ(static_cast<int>(c.mode), static_cast<int>(ChooseRunMode(info))) << testing::PrintToString(shown);
    }
}

// "log=<file>" and "?" / "help" are read like the other switches; the file
// is the rest of the argument, and a file name too long is not cut.
TEST(CommandLine, LogAndHelp)
{
    const std::wstring tooLong = L"log=C:\\" + std::wstring(MAX_PATH, L'x');
    const struct { std::vector<const wchar_t*> args; int help; int log; const wchar_t* file; } cases[] = {
        {{}, 0, 0, L""},
        {{L"/?"}, 1, 0, L""},
        {{L"-?"}, 1, 0, L""},
        {{L"?"}, 1, 0, L""},
        {{L"HELP"}, 1, 0, L""},
        {{L"/Help", L"s"}, 1, 0, L""},
        {{L"helpme"}, 0, 0, L""},
        {{L"log=C:\\logs\\setup.log"}, 0, 1, L"C:\\logs\\setup.log"},
        {{L"/LOG=C:\\a b\\Ü.log", L"s"}, 0, 1, L"C:\\a b\\Ü.log"},
        {{L"-Log=x.log"}, 0, 1, L"x.log"},
        {{L"log="}, 0, 1, L""},
        {{L"log"}, 0, 0, L""},
        {{L"logfile=x"}, 0, 0, L""},
        {{tooLong.c_str()}, 0, 1, L""},
    };
    for (const auto& c : cases)
    {
        CSetupCommandLineInfo info;
        std::wstring shown;
        ParseAll(c.args, info, shown);
        EXPECT_EQ(c.help, info.m_bHelp) << testing::PrintToString(shown);
        EXPECT_EQ(c.log, info.m_bLog) << testing::PrintToString(shown);
        EXPECT_EQ(std::wstring(c.file), info.m_szLogFile) << testing::PrintToString(shown);
    }
}

// "norestart" is understood and changes nothing; any other word is kept as
// unknown (the first one, without its leading sign), so the run can refuse it.
TEST(CommandLine, NoRestartAndUnknownWords)
{
    const std::wstring tooLong(MAX_PATH, L'q');
    const struct { std::vector<const wchar_t*> args; int unknown; const wchar_t* word; RunMode mode; } cases[] = {
        {{L"norestart"}, 0, L"", RunMode::InstallWizard},
        {{L"/S", L"/norestart"}, 0, L"", RunMode::SilentInstall},
        {{L"-NoRestart", L"delpkg", L"quiet"}, 0, L"", RunMode::SilentUninstall},
        {{L"NORESTART", L"s"}, 0, L"", RunMode::SilentInstall},
        {{L"s", L"/qn"}, 1, L"qn", RunMode::SilentInstall},
        {{L"delpkg", L"/qn", L"quiet"}, 1, L"qn", RunMode::SilentUninstall},
        {{L"/silent"}, 1, L"silent", RunMode::InstallWizard},
        {{L"s", L"--norestart"}, 1, L"-norestart", RunMode::SilentInstall},   // one sign is stripped
        {{L"s", L"norestart=1"}, 1, L"norestart=1", RunMode::SilentInstall},
        {{L"s", L"x", L"y"}, 1, L"x", RunMode::SilentInstall},
        {{L"s", L""}, 0, L"", RunMode::SilentInstall},                        // an empty argument is no word
        {{L"s", tooLong.c_str()}, 1, L"", RunMode::SilentInstall},             // not cut: shown as too long
    };
    for (const auto& c : cases)
    {
        CSetupCommandLineInfo info;
        std::wstring shown;
        ParseAll(c.args, info, shown);
        EXPECT_EQ(c.unknown, info.m_bUnknown) << testing::PrintToString(shown);
        EXPECT_EQ(std::wstring(c.word), info.m_szUnknown) << testing::PrintToString(shown);
        EXPECT_EQ(static_cast<int>(c.mode), static_cast<int>(ChooseRunMode(info))) << testing::PrintToString(shown);
    }
}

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
        std::vector<const wchar_t*> args = c.args;
        args.insert(args.begin(), L"setup.exe");
        CSetupCommandLineInfo info;
        CWinApp::ParseArguments(info, static_cast<int>(args.size()), args.data());
        std::wstring shown;
        for (const wchar_t* a : c.args)
            shown += std::wstring(a) + L" ";
        EXPECT_EQ(c.quiet, info.m_bQuiet) << testing::PrintToString(shown);
        EXPECT_EQ(static_cast<int>(c.mode), static_cast<int>(ChooseRunMode(info))) << testing::PrintToString(shown);
    }
}

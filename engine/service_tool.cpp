#include "engine/service_tool.h"

#include <windows.h>

#include "config/compose.h"
#include "engine/files.h"
#include "engine/notices.h"
#include "engine/process.h"

namespace {

constexpr DWORD kAfterToolMs = 1000;   // the tool's stop and removal need time

bool RunTool(const wchar_t* installDir, const wchar_t* toolSwitch)
{
    wchar_t tool[MAX_PATH];
    wchar_t commandLine[MAX_PATH];
    return Compose(tool, {installDir, L"\\Zerbex.exe"}) && ComposeCommandLine(commandLine, tool, toolSwitch) &&
           LaunchProcess(commandLine, installDir, true);
}

}  // namespace

void StopAndRemoveService(const wchar_t* installDir, bool presenceTest)
{
    if (installDir[0] == L'\0')
        return;
    wchar_t tool[MAX_PATH];
    if (presenceTest && !(Compose(tool, {installDir, L"\\Zerbex.exe"}) && PathExists(tool)))
        return;
    RunTool(installDir, L"-k");
    Sleep(kAfterToolMs);
    RunTool(installDir, L"-u");
    Sleep(kAfterToolMs);
}

bool InstallService(const wchar_t* installDir)
{
    if (installDir[0] != L'\0' && RunTool(installDir, L"-i"))
        return true;
    ShowFailureMessage(L"Fail to install the service!");
    return false;
}

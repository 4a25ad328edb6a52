#include "engine/outside/service_tool.h"

#include <windows.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/run/notices.h"
#include "engine/release/ownership.h"
#include "engine/outside/process.h"
#include "engine/run/setup_log.h"

namespace {

// The most one run of the tool may take: a service is given this long to
// stop by the system itself, and a tool still running after it has failed.
constexpr DWORD kToolBoundMs = 120000;

bool ComposeToolCommand(const wchar_t* installDir, const wchar_t* toolSwitch, wchar_t (&commandLine)[MAX_PATH])
{
    wchar_t tool[MAX_PATH];
    return Compose(tool, {installDir, L"\\", kServiceToolName}) && ComposeCommandLine(commandLine, tool, toolSwitch);
}

// Runs the tool and waits for its answer: true when it ended within the
// bound and answered 0.
bool RunToolAndWait(const wchar_t* installDir, const wchar_t* toolSwitch)
{
    // The tool changes the service, which runs as SYSTEM: it is never run
    // from a folder that others may change, whichever step asks for it
    // (install, uninstall, recovery).
    if (!OnlySystemMayChangeFolder(installDir))
    {
        LogLine({L"The service tool is not run: others may change the folder ", installDir});
        return false;
    }
    wchar_t commandLine[MAX_PATH];
    DWORD exitCode = STILL_ACTIVE;
    return ComposeToolCommand(installDir, toolSwitch, commandLine) &&
           RunProcessAndWait(commandLine, installDir, true, kToolBoundMs, exitCode) && exitCode == 0;
}

}  // namespace

bool StopAndRemoveServiceAndWait(const wchar_t* installDir)
{
    if (installDir[0] == L'\0')
        return false;
    // Both runs are made whatever the first answered: a service that would
    // not stop may still be removed at the next start of the system.
    bool stopped = RunToolAndWait(installDir, L"-k");
    bool removed = RunToolAndWait(installDir, L"-u");
    return stopped && removed;
}

bool InstallService(const wchar_t* installDir)
{
    if (installDir[0] != L'\0' && RunToolAndWait(installDir, L"-i"))
        return true;
    ShowFailureMessage(L"Fail to install the service!");
    return false;
}

bool HasServiceTool(const wchar_t* installDir)
{
    wchar_t tool[MAX_PATH];
    return Compose(tool, {installDir, L"\\", kServiceToolName}) && PathExists(tool);
}

#include "engine/outside/restart_ops.h"

#include <windows.h>

#include "engine/filesystem/files.h"
#include "engine/release/ownership.h"
#include "engine/run/setup_log.h"

bool DeleteAtRestart(const wchar_t* path, AtRestart kind)
{
    // The restart deletes by path, with the system's rights, whatever lies
    // there by then: below a folder that others may change, a link swapped in
    // meanwhile would take the deletion anywhere. Such a file stays.
    wchar_t parent[MAX_PATH];
    if (!ParentOf(path, parent) || !OnlySystemMayChangeFolder(parent))
    {
        LogLine({L"Left in place, not deleted at the restart: ", path, L" (others than the system may change ",
                 parent, L")"});
        return false;
    }
    bool scheduled = MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    // A backstop is said once, by whoever leaves it (for its whole folder):
    // a line for each of its paths would read as changes left to the restart.
    if (!scheduled || kind != AtRestart::Backstop)
        LogLine({scheduled ? L"Deleted at the next restart: " : L"Could not schedule for the restart: ", path});
    return scheduled;
}

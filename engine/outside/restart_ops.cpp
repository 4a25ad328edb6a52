#include "engine/outside/restart_ops.h"

#include <windows.h>

#include "engine/run/setup_log.h"

bool DeleteAtRestart(const wchar_t* path, AtRestart kind)
{
    bool scheduled = MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    // A backstop is said once, by whoever leaves it (for its whole folder):
    // a line for each of its paths would read as changes left to the restart.
    if (!scheduled || kind != AtRestart::Backstop)
        LogLine({scheduled ? L"Deleted at the next restart: " : L"Could not schedule for the restart: ", path});
    return scheduled;
}

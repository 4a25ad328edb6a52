#include "engine/restart_ops.h"

#include <windows.h>

#include "engine/setup_log.h"

bool DeleteAtRestart(const wchar_t* path)
{
    bool scheduled = MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    LogLine({scheduled ? L"Deleted at the next restart: " : L"Could not schedule for the restart: ", path});
    return scheduled;
}

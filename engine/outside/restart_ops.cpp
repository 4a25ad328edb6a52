#include "engine/outside/restart_ops.h"

#include <windows.h>

#include "engine/run/setup_log.h"

bool DeleteAtRestart(const wchar_t* path, AtRestart kind)
{
    bool scheduled = MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    const wchar_t* said = !scheduled ? L"Could not schedule for the restart: "
                          : kind == AtRestart::Backstop ? L"Backstop at the next restart (nothing pending): "
                                                        : L"Deleted at the next restart: ";
    LogLine({said, path});
    return scheduled;
}

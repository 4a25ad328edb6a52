#include "engine/filesystem/restart_ops.h"

#include <windows.h>

#include "config/compose.h"

#include "engine/filesystem/files.h"
#include "engine/filesystem/folder_rights.h"
#include "engine/report/setup_log.h"

namespace {

// The folder of path that others than the system may change, if any: its
// parent and, for a path in an install folder or a tagged folder beside
// one, every folder up to that one (any of them renamed and replaced by a
// junction before the restart redirects the deletion). Empty when none.
bool FolderOthersMayChange(const wchar_t* path, wchar_t (&folder)[MAX_PATH])
{
    wchar_t up[MAX_PATH];
    if (!ParentOf(path, folder))
        return true;
    bool belowInstallFolder = false;
    for (bool more = Compose(up, {folder}); more && !belowInstallFolder;)
    {
        belowInstallFolder = IsRemovableInstallFolder(up);
        wchar_t next[MAX_PATH];
        more = ParentOf(up, next) && Compose(up, {next});
    }
    for (;;)
    {
        if (!OnlySystemMayChangeFolder(folder))
            return true;
        if (!belowInstallFolder || IsRemovableInstallFolder(folder))
            break;
        wchar_t next[MAX_PATH];
        if (!ParentOf(folder, next) || !Compose(folder, {next}))
            return true;
    }
    folder[0] = L'\0';
    return false;
}

}  // namespace

bool DeleteAtRestart(const wchar_t* path, AtRestart kind)
{
    // The restart deletes by path, with the system's rights, whatever lies
    // there by then: below a folder that others may change, a link swapped in
    // meanwhile would take the deletion anywhere. Such a file stays.
    wchar_t folder[MAX_PATH];
    if (FolderOthersMayChange(path, folder))
    {
        LogLine({L"Left in place, not deleted at the restart: ", path, L" (others than the system may change ",
                 folder[0] != L'\0' ? folder : L"the folder that holds it", L")"});
        return false;
    }
    bool scheduled = MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    // A backstop is said once, by whoever leaves it (for its whole folder):
    // a line for each of its paths would read as changes left to the restart.
    if (!scheduled || kind != AtRestart::Backstop)
        LogLine({scheduled ? L"Deleted at the next restart: " : L"Could not schedule for the restart: ", path});
    return scheduled;
}

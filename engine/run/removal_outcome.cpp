#include "engine/run/removal_outcome.h"

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/path_links.h"
#include "engine/filesystem/tree.h"
#include "engine/release/layout.h"
#include "engine/release/payload_lists.h"

namespace {

// True for this program's own file or a language library beside it: own is
// where this program's file lies now (in the moved-aside folder), or empty.
bool IsOwn(const wchar_t* path, const wchar_t* own)
{
    if (own[0] == L'\0')
        return false;
    if (SamePathText(path, own))
        return true;
    const wchar_t* name = wcsrchr(path, L'\\');
    const wchar_t* ownName = wcsrchr(own, L'\\');
    if (name == nullptr || ownName == nullptr || name - path != ownName - own || _wcsnicmp(path, own, name - path) != 0)
        return false;
    for (const wchar_t* library : SetupLibraries)
    {
        if (_wcsicmp(name + 1, library) == 0)
            return true;
    }
    return false;
}

// Deletes folder's entries but own ones and the identity, then folder when
// it is empty; true when something else is left. The identity stays for the
// script: a run ended before it leaves a folder that still tells whose it
// is, which the next run finishes removing.
bool DeleteAllBut(HeldFolder& folder, const wchar_t* path, const wchar_t* own, const wchar_t* identity, int depth)
{
    if (depth > kMaxTreeDepth)
        return true;
    bool othersLeft = false;
    folder.ForEach([&](const FolderEntry& entry) {
        wchar_t child[MAX_PATH];
        if (entry.name == nullptr || !Compose(child, {path, L"\\", entry.name}))
        {
            othersLeft = true;
            return true;
        }
        if (IsPlainFolder(entry.attributes))
        {
            HeldFolder below;
            othersLeft |= !folder.Enter(entry, below, HeldFolder::Access::Change) ||
                          DeleteAllBut(below, child, own, identity, depth + 1);
            return true;
        }
        if (IsOwn(child, own) || SamePathText(child, identity))
            return true;
        othersLeft |= folder.Remove(entry) != ERROR_SUCCESS;
        return true;
    });
    folder.RemoveSelf();
    return othersLeft;
}

}  // namespace

bool RemovalWaitsForRestart(const wchar_t* aside, const wchar_t* installPath)
{
    // The platform still names this program's file where it was started:
    // below the install folder, it now lies at the same place in aside.
    wchar_t program[MAX_PATH];
    wchar_t own[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const wchar_t* below = length > 0 && length < MAX_PATH ? PathBelow(program, installPath) : nullptr;
    if (below != nullptr && !Compose(own, {aside, below}))
        return false;   // its own file cannot be told: the hand-over alone decides
    wchar_t identity[MAX_PATH];
    if (!Compose(identity, {aside, L"\\", kLayoutIdentity}))
        return false;
    HeldFolder held;
    if (!held.Open(aside, HeldFolder::Access::Change))
        return GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND;
    return DeleteAllBut(held, aside, own, identity, 0);
}

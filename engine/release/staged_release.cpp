#include "engine/release/staged_release.h"

#include <aclapi.h>
#include <wchar.h>

#include "config/compose.h"
#include "config/platform_flags.h"
#include "engine/filesystem/files.h"
#include "engine/release/layout.h"
#include "engine/release/package_record.h"
#include "engine/outside/process.h"
#include "engine/filesystem/restart_ops.h"
#include "engine/report/setup_log.h"
#include "engine/release/tagged_names.h"
#include "engine/filesystem/tree.h"

namespace {

// Makes the folders of relative (a file's path below root) that are missing.
bool MakeFoldersFor(const wchar_t* root, const wchar_t* relative)
{
    wchar_t path[MAX_PATH];
    if (!Compose(path, {root, L"\\", relative}))
        return false;
    for (wchar_t* at = path + wcslen(root) + 1; (at = wcschr(at, L'\\')) != nullptr; ++at)
    {
        *at = L'\0';
        bool made = CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
        *at = L'\\';
        if (!made)
            return false;
    }
    return true;
}

// Copies sourceDir + from to root + "\" + to, logging it; flushed to the
// disk, or with flushed false left to a flush of the whole tree. False on
// failure.
bool CopyInto(const wchar_t* sourceDir, const wchar_t* from, const wchar_t* root, const wchar_t* to, bool flushed)
{
    wchar_t source[MAX_PATH];
    wchar_t target[MAX_PATH];
    DWORD error = ERROR_BUFFER_OVERFLOW;
    // The copy is installed only when its bytes are the release's: a file
    // swapped in the package after the check is never installed.
    if (Compose(source, {sourceDir, from}) && Compose(target, {root, L"\\", to}) && MakeFoldersFor(root, to) &&
        (flushed ? CopyFlushed(source, target, error) : CopyUnflushed(source, target, error)) &&
        (CopiedAsRecorded(from, target) || (error = ERROR_INVALID_DATA, false)))
    {
        LogLine({L"Copied ", to});
        return true;
    }
    wchar_t code[16];
    LogLine({L"Could not copy ", from, L" to ", to, L": error ", Decimal(error, code)});
    return false;
}

// The size a file takes on a volume of this cluster size.
ULONGLONG OnDisk(ULONGLONG size, DWORD cluster)
{
    return (size + cluster - 1) / cluster * cluster;
}

bool FileSize(const wchar_t* path, ULONGLONG& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return false;
    size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

}  // namespace

bool EnoughSpaceForRelease(const wchar_t* sourceDir, const SetupConfig& config, SetupOutcome& result)
{
    wchar_t parent[MAX_PATH];
    wchar_t root[MAX_PATH];
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    ULARGE_INTEGER available = {}, total = {}, totalFree = {};
    if (!ParentOf(config.InstallPath, parent) || !Compose(root, {parent, L"\\"}) ||
        !GetDiskFreeSpaceExW(root, &available, &total, &totalFree))
        return true;   // the volume cannot tell: the copy itself will
    DWORD cluster = GetDiskFreeSpaceW(root, &sectors, &bytes, &freeClusters, &clusters) && sectors * bytes != 0
                        ? sectors * bytes : 4096;
    // Each folder and the file system's own records take some room too. The
    // application's data is moved, not copied: it needs no room.
    ULONGLONG needed = 64 * 1024;
    ForEachLayoutFile(config.APPFileName, g_bIsNT6 != 0, [&](const LayoutFile& file) {
        wchar_t source[MAX_PATH];
        ULONGLONG size = 0;
        if (Compose(source, {sourceDir, file.source}) && FileSize(source, size))
            needed += OnDisk(size, cluster) + cluster;
        return true;
    });
    if (available.QuadPart >= needed)
        return true;
    wchar_t have[16];
    wchar_t need[16];
    LogLine({L"Free space in ", parent, L": ", Decimal(static_cast<unsigned long>(available.QuadPart / 1024), have),
             L" KB, the new release needs ", Decimal(static_cast<unsigned long>(needed / 1024), need), L" KB."});
    result.reason = FailureReason::NotEnoughSpace;
    if (!Compose(result.detail, {parent}))
        result.detail[0] = L'\0';
    return false;
}

bool StageRelease(const wchar_t* sourceDir, const SetupConfig& config, wchar_t (&staging)[MAX_PATH],
                  SetupOutcome& result)
{
    wchar_t parent[MAX_PATH];
    result.reason = FailureReason::CopyFailed;
    result.detail[0] = L'\0';
    if (!ParentOf(config.InstallPath, parent) || !CreateTaggedFolder(parent, Tag::Staging, staging))
    {
        LogLine({L"Could not make a folder for the new release in ", parent});
        return false;
    }
    LogLine({L"Building the new release in ", staging});
    bool complete = true;
    unsigned long skipped = 0;
    for (const wchar_t* folder : kLayoutFolders)
    {
        wchar_t path[MAX_PATH];
        complete &= Compose(path, {staging, L"\\", folder}) && CreateDirectoryW(path, nullptr);
    }
    complete &= ForEachLayoutFile(config.APPFileName, g_bIsNT6 != 0, [&](const LayoutFile& file) {
        if (wcscmp(file.target, kLayoutMark) == 0)
            return true;   // last, once the rest is complete
        wchar_t source[MAX_PATH];
        if (file.optional && Compose(source, {sourceDir, file.source}) && !PathExists(source))
        {
            ++skipped;
            return true;
        }
        complete &= CopyInto(sourceDir, file.source, staging, file.target, false);
        return complete;   // the first failure ends the build
    });
    if (skipped != 0)
    {
        wchar_t count[16];
        LogLine({Decimal(skipped, count), L" optional images skipped, not in the package."});
    }
    // The run installs the configuration it read at its start: a setup.ini
    // changed since then would make the build name another release (or
    // another install folder) than the one this run puts in place. The
    // identity's copy is the one every later run reads.
    wchar_t identity[MAX_PATH];
    SetupConfig copied;
    if (complete && Compose(identity, {staging, L"\\Uninstall\\"}))
    {
        ReadSetupConfig(identity, g_bIsWow64 != 0, copied);
        if (!SameConfiguration(copied, config))
        {
            LogLine({L"The package's setup.ini changed after setup started."});
            complete = false;
        }
    }
    // Every file on the disk before the mark says the build is whole: all
    // of them at once, so that the run waits for a few flushes, not one a
    // file.
    DWORD error = ERROR_SUCCESS;
    if (complete && !FlushFilesBelow(staging, error))
    {
        wchar_t code[16];
        LogLine({L"The new release could not be written to the disk: error ", Decimal(error, code)});
        complete = false;
    }
    else if (complete)
        LogLine({L"The new release is written to the disk."});
    if (complete)
    {
        result.reason = FailureReason::None;
        return true;
    }
    LogLine({L"The new release could not be built: nothing was changed."});
    RemoveReleaseFolder(staging, true);
    staging[0] = L'\0';
    return false;
}

bool CompleteStagedRelease(const wchar_t* staging, const wchar_t* sourceDir)
{
    return CopyInto(sourceDir, L"setup.exe", staging, kLayoutMark, true);
}

namespace {

// Makes the folder name in to with the owner and access entries of the
// held folder from (what the platform lets this process give it).
bool MakeFolderLike(const HeldFolder& from, const HeldFolder& to, const wchar_t* name, HeldFolder& made)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(from.Handle(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        descriptor = nullptr;
    bool ok = to.MakeFolder(name, descriptor, made) == ERROR_SUCCESS ||
              (descriptor != nullptr && GetLastError() != ERROR_ALREADY_EXISTS &&
               to.MakeFolder(name, nullptr, made) == ERROR_SUCCESS);
    if (descriptor != nullptr)
        LocalFree(descriptor);
    return ok;
}

// What a carry needs of each side: the folder held, and its path for the log.
struct CarrySide
{
    const HeldFolder& folder;
    const wchar_t* path;
};

bool CarryBelow(CarrySide from, CarrySide to, size_t fromLength, const SetupConfig& fromRelease,
                const SetupConfig& toRelease, int depth)
{
    if (depth > kMaxTreeDepth)
        return false;
    bool complete = true;
    DWORD listed = from.folder.ForEach([&](const FolderEntry& entry) {
        wchar_t child[MAX_PATH];
        wchar_t target[MAX_PATH];
        if (entry.name == nullptr || !Compose(child, {from.path, L"\\", entry.name}) ||
            !Compose(target, {to.path, L"\\", entry.name}))
        {
            complete = false;
            return true;
        }
        const wchar_t* relative = child + fromLength + 1;
        // A link is not carried: what it names is not the installation's.
        // The files of the earlier release's layout are its package's; a
        // file of the user's that the new release's layout names too (a
        // program name the new release took) is the user's all the same.
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (!IsPlainFolder(entry.attributes) && IsLayoutFile(relative, fromRelease.APPFileName)))
            return true;
        // The name found is the listing's, gone once Find returns: entry's
        // own name is the same but for letter case.
        FolderEntry taken = {entry.name, INVALID_FILE_ATTRIBUTES, 0};
        const bool targetTaken = to.folder.Find(entry.name, [&](const FolderEntry& found) {
            taken.attributes = found.attributes;
            taken.id = found.id;
        });
        if (IsPlainFolder(entry.attributes) && targetTaken && IsPlainFolder(taken.attributes))
        {
            HeldFolder fromBelow, toBelow;
            if (from.folder.Enter(entry, fromBelow, HeldFolder::Access::Change) &&
                to.folder.Enter(taken, toBelow, HeldFolder::Access::Change))
                complete &= CarryBelow({fromBelow, child}, {toBelow, target}, fromLength, fromRelease, toRelease,
                                       depth + 1);
            else if (GetLastError() != kNotAsListed)
                complete = false;
            return true;
        }
        // A rename within the volume: the file or folder keeps its owner and
        // its access entries, and the carry costs nothing per byte. A name
        // that is taken in the other release is never overwritten.
        DWORD error = ERROR_ALREADY_EXISTS;
        bool moved = !targetTaken && RetriedWhileInUse([&] {
            return from.folder.Move(entry, to.folder, entry.name) == ERROR_SUCCESS;
        });
        if (!moved && !targetTaken)
            error = GetLastError();
        // A folder swapped for a link while setup runs is a link all the same.
        if (error == kNotAsListed)
        {
            LogLine({L"Not carried: ", relative, L": a link, or replaced by one while setup ran"});
            return true;
        }
        // A folder that cannot move whole (a program the user started from
        // it runs on: Windows pins its folder) moves entry by entry into a
        // folder made with its own rights.
        HeldFolder fromBelow, made;
        if (!moved && IsPlainFolder(entry.attributes) && !targetTaken &&
            from.folder.Enter(entry, fromBelow, HeldFolder::Access::Change) &&
            MakeFolderLike(fromBelow, to.folder, entry.name, made))
        {
            complete &= CarryBelow({fromBelow, child}, {made, target}, fromLength, fromRelease, toRelease, depth + 1);
            fromBelow.RemoveSelf();
            return true;
        }
        // A name the new release ships: the release keeps it (it must be
        // whole), and the user's entry is carried beside it under a name of
        // its own, which the log gives. Neither is lost, and nothing blocks.
        wchar_t beside[MAX_PATH];
        if (!moved && targetTaken &&
            FreeNameBeside(target, fromRelease.Version[0] != L'\0' ? fromRelease.Version : L"earlier", beside) &&
            RetriedWhileInUse([&] {
                return from.folder.Move(entry, to.folder, wcsrchr(beside, L'\\') + 1) == ERROR_SUCCESS;
            }))
        {
            LogLine({L"Carried beside: ", relative, L" as ", beside, L" (the new release ships that name)"});
            return true;
        }
        wchar_t code[16];
        if (moved)
            LogLine({L"Carried: ", relative});
        else
            LogLine({L"Could not carry: ", relative, L": error ", Decimal(error, code)});
        complete &= moved;
        return true;
    });
    return complete && (listed == ERROR_SUCCESS || listed == ERROR_FILE_NOT_FOUND);
}

}  // namespace

bool CarryApplicationData(const wchar_t* from, const wchar_t* to, const SetupConfig& fromRelease,
                          const SetupConfig& toRelease)
{
    HeldFolder source, target;
    if (!source.Open(from, HeldFolder::Access::Change) || !target.Open(to, HeldFolder::Access::Change))
        return false;
    return CarryBelow({source, from}, {target, to}, wcslen(from), fromRelease, toRelease, 0);
}

bool RemoveReleaseFolder(const wchar_t* folder, bool schedule, bool* scheduled, AtRestart kind)
{
    // Only a folder of ours by its name is removed here: a tagged folder
    // beside an install folder, in a Program Files folder.
    const wchar_t* name = wcsrchr(folder, L'\\');
    if (scheduled != nullptr)
        *scheduled = false;
    if (name == nullptr || !IsAnyTagged(name + 1) || !IsRemovableInstallFolder(folder))
    {
        LogLine({L"Refused to remove a folder that is not a tagged folder of ours: ", folder});
        return false;
    }
    bool any = false;
    bool ok = true;
    wchar_t uninstall[MAX_PATH];
    if (!Compose(uninstall, {folder, L"\\Uninstall"}))
        return false;
    // The mark first; everything but the Uninstall folder, then all of it
    // but setup.ini (the identity), each through the folders held.
    {
        HeldFolder held, uninstallHeld;
        if (held.Open(folder, HeldFolder::Access::Change))
        {
            held.Find(L"Uninstall", [&](const FolderEntry& entry) {
                held.Enter(entry, uninstallHeld, HeldFolder::Access::Change);
            });
            const wchar_t* markName = wcsrchr(kLayoutMark, L'\\') + 1;
            if (uninstallHeld.IsHeld())
                uninstallHeld.Find(markName, [&](const FolderEntry& entry) {
                    ok &= RemoveEntryOf(uninstallHeld, uninstall, entry, schedule, any, kind);
                });
            auto removeBut = [&](const HeldFolder& from, const wchar_t* path, const wchar_t* kept) {
                from.ForEach([&](const FolderEntry& entry) {
                    if (entry.name == nullptr || _wcsicmp(entry.name, kept) != 0)
                        ok &= RemoveEntryOf(from, path, entry, schedule, any, kind);
                    return true;
                });
            };
            removeBut(held, folder, L"Uninstall");
            if (uninstallHeld.IsHeld())
                removeBut(uninstallHeld, uninstall, wcsrchr(kLayoutIdentity, L'\\') + 1);
        }
    }
    // The identity goes now only with the rest: a folder that something
    // still holds keeps telling whose it is, so that the next run can finish
    // its removal. The restart takes it after the rest, and only when the
    // rest goes then too: what may go neither now nor then (a link the
    // platform cannot remove as itself) keeps the identity for good.
    bool last = false;
    if (any)
    {
        wchar_t identity[MAX_PATH];
        bool scheduledAll = ok && Compose(identity, {folder, L"\\", kLayoutIdentity}) &&
                            (!PathExists(identity) || DeleteAtRestart(identity, kind)) &&
                            DeleteAtRestart(uninstall, kind) && DeleteAtRestart(folder, kind);
        if (scheduled != nullptr)
            *scheduled = true;
        return ok && scheduledAll;
    }
    if (ok)
        ok = RemoveTree(folder, schedule, &last, kind);
    if (scheduled != nullptr)
        *scheduled = last;
    return ok;
}

bool DiscardReleaseFolder(const wchar_t* folder, bool& restartNeeded, const wchar_t* formerFolder, FILETIME movedAt)
{
    wchar_t removal[MAX_PATH];
    const wchar_t* name = wcsrchr(folder, L'\\');
    const bool alreadyNamed = name != nullptr && IsTagged(name + 1, Tag::Removal);
    const wchar_t* named = !alreadyNamed && MoveToTaggedName(folder, Tag::Removal, removal) ? removal : folder;
    if (named == removal)
        LogLine({L"Renamed for removal: ", folder, L" to ", removal});
    // A program of it that was just stopped (the service) may take a moment
    // to end: it is given five seconds. One that runs on (a service process
    // its manager lost track of when an earlier setup was ended) is ended.
    RetriedFor(50, [&] { return RemoveReleaseFolder(named, false) || !PathExists(named); });
    if (PathExists(named) && EndProgramsRunningFrom(named, formerFolder, movedAt) > 0)
        RemoveReleaseFolder(named, false);
    bool scheduled = false;
    bool removed = !PathExists(named) || RemoveReleaseFolder(named, true, &scheduled);
    restartNeeded |= scheduled;
    LogLine({removed ? (scheduled ? L"Removed, the rest at the next restart: " : L"Removed: ")
                     : L"Could not remove: ", named});
    return removed;
}

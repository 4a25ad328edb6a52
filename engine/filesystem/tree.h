// Walks over folder trees: listing, measuring, copying, moving and removing.
// Links (junctions, symbolic links) are never followed: what they name is
// not ours. Every walk goes through held folders (held_folder.h), so that a
// folder swapped for a link while it runs is not followed either. Depth is
// bounded; a deeper tree counts as a failure.
#pragma once

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/filesystem/function_ref.h"
#include "engine/filesystem/held_folder.h"
#include "engine/filesystem/restart_ops.h"

constexpr int kMaxTreeDepth = 32;

// In how many shares the files' flushes are made side by side where the
// volume cannot be flushed as a whole (FlushFilesBelow): each share a thread
// of its own, with a small stack.
constexpr size_t kFlushThreads = 16;

// Lists folder's entries but "." and "..": visit(child, attributes) for
// each, in the file system's order, until visit returns false. child is
// null for an entry whose path does not fit. Returns the listing's error:
// ERROR_SUCCESS once listed, ERROR_FILE_NOT_FOUND for a folder with no
// entry at all, or why the folder cannot be read.
DWORD ForEachEntry(const wchar_t* folder, FunctionRef<bool(const wchar_t* child, DWORD attributes)> visit);

// True for a folder that is not a link: one whose entries are its own.
inline bool IsPlainFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// True when folder holds a file, a link or anything unreadable below it.
bool HoldsAnything(const wchar_t* folder);

// Visits every file below root (links included, as entries, never
// followed): visit(path, relative, attributes) returns false to stop.
// relative is the path below root. False when a path did not fit, the tree
// was too deep, a folder could not be read, or visit stopped.
bool ForEachFileBelow(const wchar_t* root,
                      FunctionRef<bool(const wchar_t* path, const wchar_t* relative, DWORD attributes)> visit);

// Which removal for which purpose (each takes its folder only when it is of
// the form its purpose allows):
//   RemoveEmptyTree       folders an ended run left empty, where the install
//                         folder goes: only empty folders, never a file
//   RemoveReleaseFolder   a tagged folder of ours (engine/release/staged_release.h):
//                         its mark first, its identity last
//   DiscardReleaseFolder  a release this run no longer needs: renamed to
//                         "~rm..." first, then RemoveReleaseFolder, the rest
//                         at the restart
//   HandOverRemoval       the uninstall's moved-aside folder with the running
//                         uninstaller in it (engine/run/removal_script.h)
//   RemoveTree            the tool under all of them; called directly only on
//                         a folder one of those has already judged ours
//
// Deletes what it can of folder and everything below it now; with schedule
// the rest is deleted at the next restart, files before their folders.
// Links are removed, never followed. False when something is left (with
// schedule: could be neither deleted nor scheduled); scheduled, when given,
// tells whether anything waits for the restart.
// kind says what a scheduled deletion is to the run (engine/filesystem/restart_ops.h).
bool RemoveTree(const wchar_t* folder, bool schedule, bool* scheduled = nullptr,
                AtRestart kind = AtRestart::Deletion);

// Removes folder when it holds nothing but empty folders, those folders
// with it; never a file or a link (only RemoveDirectoryW is called, which
// refuses a folder that is not empty). False when anything is left.
bool RemoveEmptyTree(const wchar_t* folder);

// Removes one entry of the held folder (at folderPath): a folder with
// everything below it, or a file or a link as itself. With schedule, what
// cannot go now goes at the next restart and scheduled is set. An entry
// that is a link, or was swapped for one since it was listed, is left and
// logged. False when something is left.
bool RemoveEntryOf(const HeldFolder& folder, const wchar_t* folderPath, const FolderEntry& entry, bool schedule,
                   bool& scheduled, AtRestart kind = AtRestart::Deletion);

// Makes the folder name in folder, or enters the plain folder of that name
// there: held as child.
bool MakeOrEnter(const HeldFolder& folder, const wchar_t* name, HeldFolder& child);

// Moves every entry of from into the existing folder to, but the one named
// except (none when null); a folder that cannot move as a whole moves entry
// by entry into a folder of its name made there (an existing one is used).
// Links move as they are. False when an entry stayed.
bool MoveEntries(const wchar_t* from, const wchar_t* to, const wchar_t* except);

// True when error says another program has the file or folder open.
bool IsInUse(DWORD error);

// Calls attempt (a rename, an open) every tenth of a second until it
// returns true, for up to five seconds while the refusal says that another
// program has the folder or file open: a virus scanner or an indexer
// reading what was just written, a program that was just told to end.
// False when it still fails; GetLastError tells why.
bool RetriedWhileInUse(FunctionRef<bool()> attempt);

// Calls attempt every tenth of a second until it returns true, for up to
// tenths tenths of a second, whatever the refusal: for what another program
// is just letting go of. False when it still fails.
bool RetriedFor(int tenths, FunctionRef<bool()> attempt);

// Renames the folder from to the free name to on the same volume, written
// through to the disk, patiently.
bool MoveFolder(const wchar_t* from, const wchar_t* to);

// Copies from to the new file to (never over an existing one), without the
// read-only attribute, and flushes it to the disk. False when any of it
// failed; error then says why.
bool CopyFlushed(const wchar_t* from, const wchar_t* to, DWORD& error);

// The same copy left to the cache, for a tree that FlushFilesBelow then
// writes to the disk as a whole.
bool CopyUnflushed(const wchar_t* from, const wchar_t* to, DWORD& error);

// Writes every file below root to the disk, the run waiting for a few
// flushes whatever the number of files, not for one flush a file after
// another:
//   1. the volume's own flush, once: it writes every open file of the
//      volume. Every NT version has it; the volume opens for writing only to
//      an administrator, which every run that installs is.
//   2. where the volume refuses it (Wine answers error 1, a share has no
//      volume to open), every file's own flush, in up to kFlushThreads
//      shares made side by side by threads released together: a journaling
//      file system commits flushes that wait together in one commit.
// The files are held open until their flush is done, so that the volume's
// flush covers each of them. False when a file could not be opened or
// flushed; error then says why. Nothing may be written into root meanwhile.
bool FlushFilesBelow(const wchar_t* root, DWORD& error);

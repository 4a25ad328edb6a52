// The record of the package: the list that the release command writes into
// setup.exe before it signs it (scripts/package_record.py), one line for
// every file of the release beside setup.exe, with its size and SHA-256.
// Its one reader is this file. A setup.exe that carries a record installs
// only files it lists, and only bytes whose hash it checked: the package
// before anything changes (ProvePackage), each copy in the new release's
// folder before the mark is written (CopiedAsRecorded). A setup.exe built
// without the release command carries an empty slot: it checks nothing and
// says so in its log.
//
// The record lives in the running program's own image (RCDATA
// IDR_PACKAGE_RECORD): a run started elevated reads its own, never what the
// run before it computed.
#pragma once

#include <windows.h>

#include "config/setup_config.h"
#include "engine/filesystem/sha256.h"
#include "engine/report/outcome.h"

// The first line of a filled record; the slot a build leaves holds other
// text, so a build without the release command carries no record.
inline constexpr char kRecordHeader[] = "setup package record 1\n";
// Enough for the whole layout (the images included) and some files more.
constexpr size_t kMaxRecordedFiles = 256;

struct RecordedFile
{
    wchar_t path[MAX_PATH];   // relative to the package folder, as "Application\\Zerbex.exe"
    ULONGLONG size;
    BYTE digest[kSha256Bytes];
};

struct PackageRecord
{
    bool present;     // the slot holds a record
    bool readable;    // ... and every line of it could be read
    size_t count;
    RecordedFile files[kMaxRecordedFiles];
};

// Reads a record from the slot's bytes (text up to length, the rest of the
// slot padding). present is false when text does not begin with the
// header; readable false when a line is not "<size> <64 hex digits>
// <path>", a path does not fit, or the list has no "end" line.
void ParsePackageRecord(const char* text, size_t length, PackageRecord& record);

// The recorded entry for path (letter case ignored), or null.
const RecordedFile* FindRecorded(const PackageRecord& record, const wchar_t* path);

// What a file is, measured against its entry.
enum class FileProof
{
    Same,        // its bytes are the release's
    Missing,     // no such file
    Unreadable,  // it cannot be opened or read now
    Shorter,     // cut short
    Longer,      // grown
    Differs,     // the same size, other bytes
};
FileProof ProveFile(const wchar_t* path, const RecordedFile& recorded);

// The words of a proof for a file, as the log and the failure screen give
// them ("Application\\Zerbex.exe differs from the release"). False, out
// empty, when they do not fit.
bool DescribeProof(const wchar_t* path, FileProof proof, wchar_t (&out)[MAX_PATH]);

// The record of the running program, read from its own image once, and
// the hash of its own file, read once at that moment from the file it
// holds open from then on (writes and deletes denied) until the process ends.
const PackageRecord& RunningRecord();

// Logs whether the running program carries a record of its package. Reads
// it (RunningRecord): call it early, before anything is copied.
void LogPackageRecord();

// With a record: every file of this platform's layout (nt6) for config,
// below sourceDir (with its final backslash), is listed in the record and
// its bytes are the release's. The first that is not fills result
// (DamagedPackage, the file and what is wrong with it) and makes it false.
// Without a record: true, nothing checked. Changes nothing.
bool ProvePackage(const wchar_t* sourceDir, const SetupConfig& config, bool nt6, SetupOutcome& result);

// With a record: the file copied to copy from source (relative to the
// package folder) holds the bytes the record lists for source; setup.exe's
// copy, the bytes of the running program's own file. Without a record:
// true. Logs what differs.
bool CopiedAsRecorded(const wchar_t* source, const wchar_t* copy);

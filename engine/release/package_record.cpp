/*
 * Reads the package record that is embedded in the running program as an RCDATA resource, parses
 * it into a fixed table of paths, sizes and SHA-256 digests, and checks files against that table.
 * ReadRunningProgram reads the record once into a static, then opens and hashes the program's own
 * file, keeping it open for the rest of the process. ProvePackage walks the layout and checks
 * every source file in the package before anything changes. CopiedAsRecorded checks each copy
 * after it is made; for setup.exe it compares the copy with the running program's own hash instead
 * of a record entry. Without a record, both return true.
 */
#include "engine/release/package_record.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/owned.h"
#include "engine/release/layout.h"
#include "engine/report/setup_log.h"
#include "res/resource.h"

namespace {

// Any other character, upper-case hex digits included, gives -1. That fails the line, so the whole
// record becomes unreadable.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;   // the writer writes lower case only
}

// One line "<size> <64 hex digits> <path>" (without its newline) into file.
bool ParseLine(const char* line, size_t length, RecordedFile& file)
{
    size_t at = 0;
    ULONGLONG size = 0;
    for (; at < length && line[at] >= '0' && line[at] <= '9'; ++at)
    {
        // Before each digit, size is kept at or below (2^64 - 10) / 10, so size * 10 + 9 cannot
        // wrap. A size too long for 64 bits fails the line instead of wrapping round.
        if (size > (~0ULL - 9) / 10)
            return false;
        size = size * 10 + static_cast<ULONGLONG>(line[at] - '0');
    }
    // at == 0 means the line has no digits. at == length means the line ended after the size.
    if (at == 0 || at >= length || line[at] != ' ')
        return false;
    ++at;
    // After the size and its space, the line must hold kSha256Bytes * 2 digits, another space and
    // at least one character of path. This also makes the read of line[at] below stay inside the
    // line.
    if (length - at < kSha256Bytes * 2 + 2)
        return false;
    for (DWORD i = 0; i < kSha256Bytes; ++i)
    {
        const int high = HexValue(line[at + 2 * i]);
        const int low = HexValue(line[at + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        file.digest[i] = static_cast<BYTE>(high * 16 + low);
    }
    at += kSha256Bytes * 2;
    if (line[at] != ' ')
        return false;
    ++at;
    // UTF-8, as the release stores every name.
    const int pathLength = static_cast<int>(length - at);
    // MB_ERR_INVALID_CHARS rejects malformed UTF-8. The capacity of MAX_PATH - 1 keeps room for
    // the terminator written next, and a path that does not fit converts to 0, which fails the
    // line.
    const int made = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line + at, pathLength, file.path, MAX_PATH - 1);
    if (made <= 0)
        return false;
    file.path[made] = L'\0';
    file.size = size;
    return true;
}

bool SameDigest(const BYTE (&a)[kSha256Bytes], const BYTE (&b)[kSha256Bytes])
{
    return memcmp(a, b, kSha256Bytes) == 0;
}

// The running program's record and the hash of its own file: plain data,
// zero until read.
struct RunningProgram
{
    PackageRecord record;
    bool selfHashed;
    ULONGLONG selfSize;
    BYTE selfDigest[kSha256Bytes];
};

// The read flag is set before anything can fail. A program without a record, or whose own file
// cannot be hashed, keeps that result for the whole run and is never read again.
RunningProgram& ReadRunningProgram()
{
    // Read once, on the first call; the run calls it from its start-up,
    // before the wizard's worker exists.
    // Placed in .bss, which the loader fills with zeros: with a data section
    // for each static (-fdata-sections), the compiler writes even a static
    // that starts as zeros into the program's data, and this one would add
    // 140 KB of zeros to setup.exe's file.
    static RunningProgram program __attribute__((section(".bss")));
    // The program's own file is opened with FILE_SHARE_READ only, so while this handle lives no
    // other opener can write or delete it.
    static Owned<FileHandleTraits> selfFile;   // held until the process ends
    static bool read = false;
    if (read)
        return program;
    read = true;
    program.record = PackageRecord();
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(IDR_PACKAGE_RECORD), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found != nullptr ? LoadResource(self, found) : nullptr;
    const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes != nullptr)
        ParsePackageRecord(bytes, SizeofResource(self, found), program.record);
    // Without a record, the own file is neither opened nor hashed, and selfHashed stays false.
    if (!program.record.present)
        return program;
    // The copy of setup.exe that becomes the uninstaller must be this
    // program: its file is held from here on, so that it cannot be
    // replaced or renamed while the run lasts, and hashed once.
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return program;
    selfFile.Reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD error = ERROR_SUCCESS;
    // The hash is taken through the held handle, so the bytes hashed are the bytes that stay
    // locked for the rest of the run.
    program.selfHashed =
        selfFile.Held() && HashOpenFile(selfFile.Get(), program.selfSize, program.selfDigest, error);
    if (!program.selfHashed)
    {
        wchar_t code[16];
        LogLine({L"setup.exe's own file cannot be read (error ",
                 Decimal(selfFile.Held() ? error : GetLastError(), code), L")."});
    }
    return program;
}

}  // namespace

// All three fields are cleared first, so a slot without the header leaves present false and count
// 0. Each line is parsed straight into files[count], and count grows only after the line succeeds.
// For example, the header, then "10 <digits> a\n" and "end\n" give count 1 with readable true. If
// the text runs out without a newline-ended "end" line, readable stays false.
void ParsePackageRecord(const char* text, size_t length, PackageRecord& record)
{
    record.present = false;
    record.readable = false;
    record.count = 0;
    const size_t headerLength = sizeof(kRecordHeader) - 1;
    if (length < headerLength || memcmp(text, kRecordHeader, headerLength) != 0)
        return;
    record.present = true;
    size_t at = headerLength;
    while (at < length)
    {
        const char* end = static_cast<const char*>(memchr(text + at, '\n', length - at));
        if (end == nullptr)
            return;
        const size_t lineLength = static_cast<size_t>(end - (text + at));
        // The "end" line is tested before the capacity check, so a list of exactly
        // kMaxRecordedFiles entries still reads whole. A further entry fails at the next test.
        if (lineLength == 3 && memcmp(text + at, "end", 3) == 0)
        {
            record.readable = true;
            return;
        }
        if (record.count == kMaxRecordedFiles || !ParseLine(text + at, lineLength, record.files[record.count]))
            return;
        ++record.count;
        at += lineLength + 1;
    }
}

// The search is a linear scan with letter case ignored. If a path is listed twice, its first entry
// wins.
const RecordedFile* FindRecorded(const PackageRecord& record, const wchar_t* path)
{
    for (size_t i = 0; i < record.count; ++i)
    {
        if (_wcsicmp(record.files[i].path, path) == 0)
            return &record.files[i];
    }
    return nullptr;
}

FileProof ProveFile(const wchar_t* path, const RecordedFile& recorded)
{
    ULONGLONG size = 0;
    BYTE digest[kSha256Bytes];
    DWORD error = ERROR_SUCCESS;
    if (!HashFile(path, size, digest, error))
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileProof::Missing
                                                                              : FileProof::Unreadable;
    // The size is compared before the digest, so a file cut short or grown is reported as such
    // rather than as Differs.
    if (size < recorded.size)
        return FileProof::Shorter;
    if (size > recorded.size)
        return FileProof::Longer;
    return SameDigest(digest, recorded.digest) ? FileProof::Same : FileProof::Differs;
}

bool DescribeProof(const wchar_t* path, FileProof proof, wchar_t (&out)[MAX_PATH])
{
    // This starting value is the wording for Same, the one case that leaves it unchanged.
    const wchar_t* words = L" is the release's";
    switch (proof)
    {
    case FileProof::Same: break;
    case FileProof::Missing: words = L" is missing"; break;
    case FileProof::Unreadable: words = L" cannot be read"; break;
    case FileProof::Shorter: words = L" is shorter than the release's"; break;
    case FileProof::Longer: words = L" is longer than the release's"; break;
    case FileProof::Differs: words = L" differs from the release"; break;
    }
    return Compose(out, {path, words});
}

const PackageRecord& RunningRecord()
{
    return ReadRunningProgram().record;
}

void LogPackageRecord()
{
    const PackageRecord& record = RunningRecord();
    wchar_t count[16];
    if (!record.present)
        LogLine({L"This setup.exe carries no record of its package (a build made without the release command): "
                 L"the package was not checked."});
    else if (!record.readable)
        LogLine({L"This setup.exe's record of its package cannot be read: the package cannot be checked."});
    else
        LogLine({L"This setup.exe carries the record of its release: ", Decimal(static_cast<unsigned long>(record.count), count),
                 L" files, each checked by its size and SHA-256 before it is installed."});
}

bool ProvePackage(const wchar_t* sourceDir, const SetupConfig& config, bool nt6, SetupOutcome& result)
{
    const RunningProgram& program = ReadRunningProgram();
    const PackageRecord& record = program.record;
    if (!record.present)
        return true;
    // A record that cannot be read, or an own file that could not be hashed, fails the install
    // before any file is looked at. setup.exe's copy could not be checked later.
    if (!record.readable || !program.selfHashed)
        return Fail(result, FailureReason::DamagedPackage, L"setup.exe cannot be read whole");
    bool proven = true;
    ForEachLayoutFile(config.APPFileName, nt6, [&](const LayoutFile& file) {
        // The mark is skipped here because its copy is checked later, in CopiedAsRecorded, against
        // the running program's own hash.
        if (wcscmp(file.target, kLayoutMark) == 0)
            return true;   // the running program itself
        wchar_t path[MAX_PATH];
        wchar_t detail[MAX_PATH];
        const RecordedFile* recorded = FindRecorded(record, file.source);
        if (recorded == nullptr)
        {
            // Not the release's. An optional image the release left out is
            // not installed, whether or not such a file lies there now.
            if (file.optional)
                return true;
            if (!Compose(detail, {file.source, L" is not part of the release"}))
                detail[0] = L'\0';
            proven = Fail(result, FailureReason::DamagedPackage, detail);
            return false;
        }
        // A full path that does not fit is treated as Unreadable, so the check still fails rather
        // than being skipped.
        const FileProof proof = Compose(path, {sourceDir, file.source}) ? ProveFile(path, *recorded)
                                                                         : FileProof::Unreadable;
        if (proof == FileProof::Same)
            return true;
        if (!DescribeProof(file.source, proof, detail))
            detail[0] = L'\0';
        proven = Fail(result, FailureReason::DamagedPackage, detail);
        return false;
    });
    if (proven)
    {
        wchar_t count[16];
        LogLine({L"The package is the release's: every file it installs checked against the record (",
                 Decimal(static_cast<unsigned long>(record.count), count), L" files recorded)."});
    }
    return proven;
}

bool CopiedAsRecorded(const wchar_t* source, const wchar_t* copy)
{
    const RunningProgram& program = ReadRunningProgram();
    if (!program.record.present)
        return true;
    ULONGLONG size = 0;
    BYTE digest[kSha256Bytes];
    DWORD error = ERROR_SUCCESS;
    bool same = false;
    // The copy of setup.exe must be the running program itself, since it becomes the installed
    // mark. It is compared with the own file's hash rather than with a record entry. If selfHashed
    // is false, the copy never counts as the same.
    if (_wcsicmp(source, L"setup.exe") == 0)
    {
        same = program.selfHashed && HashFile(copy, size, digest, error) && size == program.selfSize &&
               SameDigest(digest, program.selfDigest);
    }
    else
    {
        // Any other source must be listed in the record. An unlisted source, or a copy that cannot
        // be hashed, counts as different and is logged.
        const RecordedFile* recorded = FindRecorded(program.record, source);
        same = recorded != nullptr && HashFile(copy, size, digest, error) && size == recorded->size &&
               SameDigest(digest, recorded->digest);
    }
    if (!same)
        LogLine({L"The copy of ", source, L" is not the release's file: the package changed while setup ran. "
                 L"It is not installed."});
    return same;
}

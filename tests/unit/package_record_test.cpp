// The record of a package as setup.exe reads it, and the platform's SHA-256
// it checks files with (CryptoAPI under Wine, the same calls as on NT 5.1
// SP3 and later).
#include "engine/release/package_record.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/windows_side.h"

namespace {

// Writes each digest byte as two lowercase hex digits, high four bits first, so 0xba becomes "ba"
// and the 32 bytes become the 64-letter form used by the known digests and the record.
std::string Hex(const BYTE (&digest)[kSha256Bytes])
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : digest)
    {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// FIPS 180-2's examples, and a file larger than one read.
struct Known
{
    std::string bytes;
    const char* digest;
};
// The empty entry checks that a file of zero bytes still gives a digest rather than a failure.
const Known kKnown[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

}  // namespace

TEST(PackageRecord, HashesFilesWithThePlatformsSha256)
{
    TempFolder folder;
    for (const Known& known : kKnown)
    {
        const std::wstring path = folder.Write(L"file.bin", known.bytes);
        // Size and error start at 12345 so the checks below prove HashFile writes both on success
        // instead of leaving them untouched.
        ULONGLONG size = 12345;
        BYTE digest[kSha256Bytes] = {};
        DWORD error = 12345;
        ASSERT_TRUE(HashFile(path.c_str(), size, digest, error)) << "error " << error;
        EXPECT_EQ(known.bytes.size(), size);
        EXPECT_EQ(known.digest, Hex(digest)) << known.bytes.size() << " bytes";
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), error);
    }
    ULONGLONG size = 0;
    BYTE digest[kSha256Bytes] = {};
    DWORD error = 12345;
    // For a path that does not exist HashFile returns false and hands back the platform's error
    // code through error.
    EXPECT_FALSE(HashFile((folder.Path() + L"none.bin").c_str(), size, digest, error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
}

TEST(PackageRecord, ReadsOnlyAWholeRecord)
{
    // One entry reads: size in bytes, a space, 64 lowercase hex digits of SHA-256, a space, the
    // backslash path, then a newline; the cases below break each part in turn.
    const std::string line = "3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad Application\\Zerbex.exe\n";
    const struct
    {
        const char* name;
        std::string slot;
        bool present;
        bool readable;
        size_t count;
    } cases[] = {
        {"the build's empty slot", "setup package record slot: empty, filled by the release command\n.....", false,
         false, 0},
        {"a record", std::string(kRecordHeader) + line + "end\n     ", true, true, 1},
        {"no files", std::string(kRecordHeader) + "end\n", true, true, 0},
        {"no end", std::string(kRecordHeader) + line, true, false, 1},
        {"a short hash", std::string(kRecordHeader) + "3 ba7816bf Application\\Zerbex.exe\nend\n", true, false, 0},
        {"upper-case hex", std::string(kRecordHeader) +
                               "3 BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD x\nend\n",
         true, false, 0},
        {"no size", std::string(kRecordHeader) + " ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad x\nend\n",
         true, false, 0},
        {"no path", std::string(kRecordHeader) + "3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad \nend\n",
         true, false, 0},
    };
    for (const auto& c : cases)
    {
        // The record is reused across cases and count is set to 99 before each parse; count is
        // compared only for readable records, since a slot with no end line may leave a partial
        // count behind.
        static PackageRecord record;
        record.count = 99;
        ParsePackageRecord(c.slot.data(), c.slot.size(), record);
        EXPECT_EQ(c.present, record.present) << c.name;
        EXPECT_EQ(c.readable, record.readable) << c.name;
        if (c.readable)
        {
            EXPECT_EQ(c.count, record.count) << c.name;
        }
    }
}

// Each way a file can differ from its entry, read through the platform.
TEST(PackageRecord, TellsHowAFileDiffers)
{
    static PackageRecord record;
    const std::string slot = std::string(kRecordHeader) +
                             "3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad "
                             "Application\\Translations\\Tolvane_\xc3\xa9.qm\nend\n";
    ParsePackageRecord(slot.data(), slot.size(), record);
    ASSERT_TRUE(record.readable);
    // The slot holds é as the UTF-8 bytes C3 A9 while this query uses the wide letter U+00E9 and
    // other letter case, so a match shows the lookup decodes UTF-8 and ignores case.
    const RecordedFile* entry = FindRecorded(record, L"application\\translations\\TOLVANE_\x00e9.qm");
    ASSERT_NE(nullptr, entry) << "found by its UTF-8 name, letter case ignored";
    EXPECT_EQ(3u, entry->size);
    const struct
    {
        const char* bytes;   // null: no such file
        FileProof proof;
        const wchar_t* words;
    } cases[] = {
        {"abc", FileProof::Same, L"x is the release's"},
        {"abd", FileProof::Differs, L"x differs from the release"},
        {"ab", FileProof::Shorter, L"x is shorter than the release's"},
        {"abcd", FileProof::Longer, L"x is longer than the release's"},
        {nullptr, FileProof::Missing, L"x is missing"},
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        // When bytes is null nothing is written, so ProveFile gets a path that does not exist and
        // must answer Missing.
        const std::wstring path = c.bytes != nullptr ? folder.Write(L"x", c.bytes) : folder.Path() + L"x";
        EXPECT_EQ(static_cast<int>(c.proof), static_cast<int>(ProveFile(path.c_str(), *entry)))
            << (c.bytes != nullptr ? c.bytes : "(none)");
        // words starts as "poison" so the comparison shows DescribeProof replaced it with text
        // naming the file as it was passed.
        wchar_t words[MAX_PATH] = L"poison";
        EXPECT_TRUE(DescribeProof(L"x", c.proof, words));
        EXPECT_EQ(std::wstring(c.words), words);
    }
}

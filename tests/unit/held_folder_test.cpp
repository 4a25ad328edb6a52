#include "engine/filesystem/held_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/filesystem/tree.h"
#include "tests/support/windows_side.h"

namespace {

// A tree of setup's with a folder "sub" in it, and a decoy folder outside
// it that is another's: what a junction swapped in for "sub" would lead to.
class HeldFolderTest : public testing::Test
{
protected:
    const std::wstring root = L"C:\\held";
    const std::wstring sub = root + L"\\sub";
    const std::wstring decoy = L"C:\\decoy";
    const std::wstring elsewhere = L"C:\\elsewhere";

    void SetUp() override
    {
        TearDown();
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
        ASSERT_TRUE(WriteBytes(sub + L"\\a.txt", "setup's"));
        ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(decoy.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((decoy + L"\\inner").c_str(), nullptr));
        ASSERT_TRUE(WriteBytes(decoy + L"\\keep.txt", "another's"));
        ASSERT_TRUE(SetFileAttributesW((decoy + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    }

    void TearDown() override
    {
        for (const std::wstring& link : {sub, root + L"\\link", elsewhere + L"\\link"})
        {
            if (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
                RemoveUnixLink(link);
        }
        SetFileAttributesW((decoy + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        for (const std::wstring& folder : {root, decoy, elsewhere, std::wstring(L"C:\\moved")})
            RemoveTree(folder);
    }

    void ExpectDecoyUntouched()
    {
        EXPECT_EQ((std::vector<std::wstring>{L"inner", L"keep.txt"}), ListFolder(decoy));
        EXPECT_EQ(std::vector<std::wstring>{}, ListFolder(decoy + L"\\inner"));
        std::string bytes;
        EXPECT_TRUE(ReadBytes(decoy + L"\\keep.txt", bytes));
        EXPECT_EQ("another's", bytes);
        EXPECT_NE(0u, GetFileAttributesW((decoy + L"\\keep.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    }
};

// Between the listing of a folder and the entry into "sub", "sub" is
// swapped: for a link to the decoy (a junction a user made), or for another
// plain folder. The entry as listed is then neither entered, removed nor
// moved, and nothing of the decoy changes.
TEST_F(HeldFolderTest, AnEntrySwappedSinceItWasListedIsNeverActedOn)
{
    enum class Swap { ForALink, ForAnotherFolder };
    for (Swap swap : {Swap::ForALink, Swap::ForAnotherFolder})
    {
        SCOPED_TRACE(swap == Swap::ForALink ? "swapped for a link" : "swapped for another folder");
        TearDown();
        SetUp();
        HeldFolder held;
        ASSERT_TRUE(held.Open(root.c_str(), HeldFolder::Access::Change));
        std::wstring name;
        FolderEntry listed = {};
        ASSERT_TRUE(held.Find(L"sub", [&](const FolderEntry& entry) {
            listed = entry;
            name = entry.name;
        }));
        listed.name = name.c_str();
        ASSERT_TRUE(MoveFileExW(sub.c_str(), L"C:\\moved", 0));
        if (swap == Swap::ForALink)
            ASSERT_TRUE(MakeUnixLink(sub, decoy));
        else
            ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));

        HeldFolder entered;
        EXPECT_FALSE(held.Enter(listed, entered, HeldFolder::Access::Change));
        EXPECT_EQ(kNotAsListed, GetLastError());
        EXPECT_EQ(kNotAsListed, held.Remove(listed));
        HeldFolder target;
        ASSERT_TRUE(target.Open(elsewhere.c_str(), HeldFolder::Access::Change));
        EXPECT_EQ(kNotAsListed, held.Move(listed, target, L"sub"));
        EXPECT_EQ(std::vector<std::wstring>{}, ListFolder(elsewhere));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(sub.c_str()));
        ExpectDecoyUntouched();
    }
}

// A folder held cannot be renamed or removed by another while it is held:
// what the walk entered stays the folder it entered.
TEST_F(HeldFolderTest, AHeldFolderCannotBeRenamedOrRemoved)
{
    HeldFolder held;
    ASSERT_TRUE(held.Open(sub.c_str(), HeldFolder::Access::Change));
    ASSERT_TRUE(DeleteFileW((sub + L"\\a.txt").c_str()));
    EXPECT_FALSE(MoveFileExW(sub.c_str(), L"C:\\moved", 0));
    EXPECT_FALSE(RemoveDirectoryW(sub.c_str()));
    held.Close();
    EXPECT_TRUE(MoveFileExW(sub.c_str(), L"C:\\moved", 0));
}

// The walks that change the disk meet a link in the tree (Wine shows a
// Unix link to a folder as a reparse point): they leave it, never enter it,
// and still do the rest.
TEST_F(HeldFolderTest, WalksLeaveALinkAndWhatItNames)
{
    ASSERT_TRUE(MakeUnixLink(root + L"\\link", decoy));
    std::vector<std::wstring> visited;
    EXPECT_TRUE(ForEachFileBelow(root.c_str(), [&](const wchar_t*, const wchar_t* relative, DWORD attributes) {
        visited.push_back(std::wstring(relative) + ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? L" (link)" : L""));
        return true;
    }));
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ((std::vector<std::wstring>{L"link (link)", L"sub\\a.txt"}), visited);

    // The link moves as itself where the platform opens a link as itself
    // (Windows), and stays where it cannot (Wine opens what it names).
    MoveEntries(root.c_str(), elsewhere.c_str(), nullptr);
    const auto moved = ListFolder(elsewhere);
    EXPECT_TRUE(moved == std::vector<std::wstring>{L"sub"} ||
                moved == (std::vector<std::wstring>{L"link", L"sub"}))
        << testing::PrintToString(moved);
    ExpectDecoyUntouched();
    ASSERT_TRUE(MoveFileExW((elsewhere + L"\\sub").c_str(), sub.c_str(), 0));

    bool scheduled = false;
    RemoveTree(root.c_str(), false, &scheduled);
    EXPECT_FALSE(scheduled);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(sub.c_str()));
    ExpectDecoyUntouched();
}

}  // namespace

// The path helpers every step shares: a path's parent, and whether a path
// lies in a folder, in the letter case the file system ignores.
#include <gtest/gtest.h>

#include <string>

#include "engine/filesystem/files.h"
#include "engine/filesystem/path_links.h"

TEST(PathRules, ParentOf)
{
    const struct { const wchar_t* path; bool has; const wchar_t* parent; } cases[] = {
        {L"C:\\Program Files\\QRT50X", true, L"C:\\Program Files"},
        {L"C:\\QRT50X", true, L"C:"},
        {L"C:\\Program Files\\", true, L"C:\\Program Files"},
        {L"QRT50X", false, L""},
        {L"", false, L""},
    };
    for (const auto& c : cases)
    {
        wchar_t parent[MAX_PATH] = L"poison";
        EXPECT_EQ(c.has, ParentOf(c.path, parent)) << c.path;
        EXPECT_STREQ(c.parent, parent) << c.path;
    }
}

TEST(PathRules, PathBelowAFolder)
{
    const struct { const wchar_t* path; const wchar_t* folder; const wchar_t* below; } cases[] = {
        {L"C:\\P\\QRT50X\\Uninstall\\setup.exe", L"C:\\P\\QRT50X", L"\\Uninstall\\setup.exe"},
        {L"c:\\p\\qrt50x\\a.exe", L"C:\\P\\QRT50X", L"\\a.exe"},          // letter case ignored
        {L"C:\\P\\\u00C4rger\\a.exe", L"C:\\P\\\u00E4RGER", L"\\a.exe"},  // beyond ASCII too
        {L"C:\\P\\QRT50X", L"C:\\P\\QRT50X", nullptr},                    // the folder itself
        {L"C:\\P\\QRT50X2\\a.exe", L"C:\\P\\QRT50X", nullptr},            // a sibling of a longer name
        {L"C:\\P\\a.exe", L"C:\\P\\QRT50X", nullptr},
        {L"C:\\P\\QRT50X\\a.exe", L"", nullptr},
        {L"C:\\P\\QRT50X\\a.exe", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        const wchar_t* below = PathBelow(c.path, c.folder);
        EXPECT_EQ(std::wstring(c.below != nullptr ? c.below : L"(none)"),
                  std::wstring(below != nullptr ? below : L"(none)"))
            << c.path;
        EXPECT_EQ(c.below != nullptr, LiesIn(c.path, c.folder)) << c.path;
    }
}

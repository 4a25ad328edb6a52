#include "tools/stored_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string List(std::initializer_list<std::string> names)
{
    std::string list;
    for (const std::string& name : names)
        list += name + '\0';
    return list;
}

std::string Joined(const std::vector<std::wstring>& problems)
{
    std::wstring all;
    for (const std::wstring& problem : problems)
        all += problem + L"\n";
    return std::string(all.begin(), all.end());   // the tests' names are ASCII where it matters
}

}  // namespace

TEST(StoredNames, APlainReleasePasses)
{
    EXPECT_TRUE(CheckStoredNames(List({"r-1.0", "r-1.0/setup.exe", "r-1.0/Application", "r-1.0/Application/.hidden",
                                       "r-1.0/Application/\xc3\x9c" "bersicht \xe7\xae\xa1\xe7\x90\x86.txt",
                                       "r-1.0/Application/emoji \xf0\x9f\x99\x82"}))
                    .empty());
}

TEST(StoredNames, TellsEachNameWindowsReadsDifferently)
{
    const struct { std::string name; const char* reason; } cases[] = {
        {"r/a\\b", "holds one of"},
        {"r/x:y", "holds one of"},
        {"r/readme.", "ends in a dot or blank"},
        {"r/readme ", "ends in a dot or blank"},
        {"r/..x", "begins with two dots"},
        {"r/nul.txt", "is a device name"},
        {"r/COM\xc2\xb9", "is a device name"},           // COM and a superscript one
        {"r/lpt\xc2\xb3.log", "is a device name"},
        {"r/tab\there", "holds a control character"},
        {"r/new\nline", "holds a control character"},
        {"r/\xff.txt", "is not UTF-8"},                    // a Linux name in Latin-1
        {"r/\xed\xa0\x80.txt", "is not UTF-8"},            // an encoded surrogate
        {"con", "is a device name"},                        // the release folder itself
    };
    for (const auto& c : cases)
    {
        std::vector<std::wstring> problems = CheckStoredNames(List({"r", c.name}));
        ASSERT_EQ(1u, problems.size()) << c.name << ": " << Joined(problems);
        EXPECT_NE(std::string::npos, Joined(problems).find(c.reason)) << c.name << ": " << Joined(problems);
    }
}

TEST(StoredNames, TellsNamesThatDifferOnlyInCase)
{
    std::vector<std::wstring> problems = CheckStoredNames(
        List({"r", "r/Readme.txt", "r/README.TXT", "r/Images", "r/images", "r/images/a.bmp", "r/\xc3\x84.txt",
              "r/\xc3\xa4.txt"}));
    ASSERT_EQ(3u, problems.size()) << Joined(problems);
    EXPECT_EQ(L"the name \"r/README.TXT\" and \"r/Readme.txt\" differ only in letter case: on Windows they are one",
              problems[0]);
    EXPECT_NE(std::wstring::npos, problems[1].find(L"\"r/images\" and \"r/Images\"")) << Joined(problems);
    EXPECT_NE(std::wstring::npos, problems[2].find(L"\"r/\u00e4.txt\" and \"r/\u00c4.txt\"")) << Joined(problems);
}

TEST(StoredNames, ShowsAControlCharacterAsItsPicture)
{
    std::vector<std::wstring> problems = CheckStoredNames(List({"new\nline"}));
    ASSERT_EQ(1u, problems.size());
    EXPECT_EQ(0u, problems[0].find(L"the name \"new\u240aline\" ")) << Joined(problems);
}

// The setup log as a file: created with its byte-order mark, appended to,
// refused where its lines would land in something else.
#include "engine/filesystem/log_file.h"
#include "engine/report/setup_log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/filesystem/path_links.h"
#include "engine/report/outcome.h"
#include "res/resource.h"
#include "tests/support/windows_side.h"

namespace {

class SetupLog : public ::testing::Test
{
protected:
    void TearDown() override { CloseSetupLog(); }
    TempFolder folder;
};

std::string Utf8(const std::wstring& text)
{
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()), nullptr,
                                   nullptr) - 1);
    return out;
}

}  // namespace

TEST_F(SetupLog, WritesNothingWithoutAnOpenLog)
{
    LogLine({L"nowhere"});
    EXPECT_FALSE(IsSetupLogOpen());
    EXPECT_EQ(std::vector<std::wstring>{}, ListFolder(folder.Path().substr(0, folder.Path().size() - 1)));
}

TEST_F(SetupLog, AppendsWholeUtf8LinesAfterOneByteOrderMark)
{
    const std::wstring path = folder.Path() + L"setup.log";
    const std::wstring longPath = L"C:\\" + std::wstring(3000, L'\u00fc');   // longer than any buffer
    ASSERT_TRUE(OpenSetupLog(path.c_str()));
    LogLine({L"first ", L"run \u7ba1\u7406"});
    CloseSetupLog();
    ASSERT_TRUE(OpenSetupLog(path.c_str()));
    LogLine({L"second run ", longPath.c_str(), nullptr, L" end"});
    CloseSetupLog();

    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    ASSERT_EQ("\xEF\xBB\xBF", bytes.substr(0, 3));
    EXPECT_EQ(std::string::npos, bytes.find("\xEF\xBB\xBF", 3));
    size_t first = bytes.find("\r\n");
    ASSERT_NE(std::string::npos, first);
    std::string line1 = bytes.substr(3, first - 3);
    std::string line2 = bytes.substr(first + 2);
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0, pid = 0;
    int text = 0;
    ASSERT_EQ(8, sscanf(line1.c_str(), "%4u-%2u-%2u %2u:%2u:%2u.%3u [%u] %n", &y, &mo, &d, &h, &mi, &s, &ms, &pid,
                        &text))
        << line1;
    EXPECT_EQ(GetCurrentProcessId(), pid);
    EXPECT_EQ(Utf8(L"first run \u7ba1\u7406"), line1.substr(text));
    ASSERT_EQ(8, sscanf(line2.c_str(), "%4u-%2u-%2u %2u:%2u:%2u.%3u [%u] %n", &y, &mo, &d, &h, &mi, &s, &ms, &pid,
                        &text))
        << line2;
    EXPECT_EQ(Utf8(L"second run " + longPath + L" end") + "\r\n", line2.substr(text)) << "never cut";
}

// Where the lines would go into something that is not the log, or nowhere.
TEST_F(SetupLog, RefusesWhatIsNoLogFile)
{
    const std::wstring file = folder.Write(L"system.dat", "someone's data");
    const std::wstring link = folder.Path() + L"setup.log";
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), file.c_str(), nullptr));
    const std::wstring cases[] = {
        folder.Path(),                            // a folder
        folder.Path() + L"missing\\setup.log",    // a folder that does not exist
        link,                                     // a second name of another file
        L"",
    };
    for (const std::wstring& path : cases)
    {
        EXPECT_FALSE(OpenSetupLog(path.c_str())) << testing::PrintToString(path);
        EXPECT_FALSE(IsSetupLogOpen());
    }
    std::string bytes;
    ASSERT_TRUE(ReadBytes(file, bytes));
    EXPECT_EQ("someone's data", bytes) << "nothing was written through the link";
}

TEST(FailureTexts, AreTheFailureScreensInEnglish)
{
    const struct { FailureReason reason; const wchar_t* detail; const wchar_t* text; } cases[] = {
        {FailureReason::None, L"", L""},
        {FailureReason::MissingFile, L"Application\\mingwm10.dll",
         L"The installation package is missing the file Application\\mingwm10.dll."},
        {FailureReason::UnsafeSetting, L"APPFolderName", L"The setting APPFolderName in setup.ini cannot be used."},
        {FailureReason::ForeignFolder, L"C:\\Program Files\\QRT50X",
         L"The folder C:\\Program Files\\QRT50X belongs to other software. Nothing was installed."},
        {FailureReason::CopyFailed, L"", L"Files could not be copied. Close running programs and try again."},
        {FailureReason::NotRegistered, L"", L"The new release could not be registered with Windows. Nothing was changed."},
        {FailureReason::DamagedPackage, L"Application\\Zerbex.exe differs from the release",
         L"The installer's integrity check has failed: Application\\Zerbex.exe differs from the release. Nothing was "
         L"changed. Download the installation package again."},
    };
    for (const auto& c : cases)
    {
        SetupOutcome outcome = {};
        outcome.reason = c.reason;
        wcscpy(outcome.detail, c.detail);
        wchar_t text[1024] = L"poison";
        EnglishFailureReason(outcome, text);
        EXPECT_EQ(std::wstring(c.text), text);
    }
}

// Every reason has its own text, in the library's range of strings: a
// reason added without one would show an empty failure screen.
TEST(FailureTexts, EveryReasonHasOne)
{
    std::set<UINT> ids;
    for (int reason = 1; reason <= static_cast<int>(FailureReason::DamagedPackage); ++reason)
    {
        const FailureText* text = FailureTextOf(static_cast<FailureReason>(reason));
        ASSERT_NE(nullptr, text) << reason;
        EXPECT_NE(L'\0', text->english[0]) << reason;
        EXPECT_TRUE(text->stringId >= IDS_FIRST && text->stringId <= IDS_LAST) << reason;
        EXPECT_TRUE(ids.insert(text->stringId).second) << "reason " << reason << " shares a text";
    }
    EXPECT_EQ(nullptr, FailureTextOf(FailureReason::None));
}

// The detail goes where %1 stands; a result that does not fit is refused,
// never cut.
TEST(FailureTexts, PutDetailRefusesWhatDoesNotFit)
{
    wchar_t out[16];
    EXPECT_TRUE(PutDetail(L"in %1 now", L"C:\\x", out, 16));
    EXPECT_STREQ(L"in C:\\x now", out);
    EXPECT_TRUE(PutDetail(L"no mark", L"ignored", out, 16));
    EXPECT_STREQ(L"no mark", out);
    EXPECT_FALSE(PutDetail(L"in %1 now", L"C:\\a rather long path", out, 16));
    EXPECT_STREQ(L"", out);
}

// What lies on another computer, by its text alone: share paths in every
// spelling FullPathOf gives; a drive of this computer does not.
TEST(LiesOnAnotherHost, SharePathsAndNotLocalDrives)
{
    const struct { const wchar_t* path; bool remote; } cases[] = {
        {L"\\\\host\\share\\setup.log", true},
        {L"\\\\127.0.0.1\\c$\\setup.log", true},
        {L"//host/share/setup.log", true},
        {L"C:\\setup.log", false},
        {L"C:\\windows\\temp\\setup.log", false},
    };
    for (const auto& c : cases)
    {
        wchar_t full[MAX_PATH];
        ASSERT_TRUE(FullPathOf(c.path, full)) << c.path;
        EXPECT_EQ(c.remote, LiesOnAnotherHost(full)) << c.path << " as " << full;
    }
}

// Every crash point of a run, not samples: the test variant of setup.exe
// (tests/support/end_after_change.cpp) ends itself right after its N-th
// change to the disk or the registry, for N = 1, 2, ... until a run
// completes. After each ended run the install folder holds one whole
// release (or, between the swap's renames, none while a whole one waits
// beside it) and the user's file lies in a whole release; the next ordinary
// run then finishes the work: one whole release with the user's file and an
// entry that names it, or nothing at all after an uninstall, and nothing
// tagged left. A package of a few files (no images) keeps the enumeration
// short.
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/upgrade_fixture.h"
#include "tests/support/crash_points.h"

namespace {

const wchar_t kUsersFile[] = L"Data\\array.db";
// Each N's runs write one log, shown when that N failed.
const wchar_t kCrashLog[] = L"C:\\crash.log";
const char kUsersBytes[] = "the user's data";

class CrashPoints : public Upgrade
{
protected:
    void SetUp() override
    {
        Upgrade::SetUp();
        if (HasFatalFailure())
            return;
        MakeSmallPackage(one, L"1.00.00", "");
        MakeSmallPackage(two, L"2.00.00", "release 2.0");
        for (const std::wstring& folder : {one, two})
        {
            ASSERT_TRUE(CopyTree(folder, folder + L"_crash"));
            ASSERT_TRUE(CopyFileW(HelperPath(L"setup_crash_points.exe").c_str(), (folder + L"_crash\\setup.exe").c_str(),
                                  FALSE));
        }
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", nullptr);
        SetEnvironmentVariableW(L"SETUP_PIN_OWN_FOLDERS", nullptr);
        Upgrade::TearDown();
    }

    // The package without its images (they are optional), at folder.
    void MakeSmallPackage(const std::wstring& folder, const wchar_t* version, const std::string& mark)
    {
        ASSERT_TRUE(CopyTree(package, folder));
        Unrecord(folder);
        for (const wchar_t* image : ImageFiles)
            DeleteFileW((folder + L"\\Application\\" + image).c_str());
        ASSERT_TRUE(SetSetting(folder, L"Version", version));
        const std::wstring program = folder + L"\\Application\\" + kAppExe;
        std::string bytes;
        ASSERT_TRUE(ReadBytes(program, bytes) && WriteBytes(program, bytes + mark));
    }

    // Runs the test variant from src's copy, ended after its n-th change.
    long RunEndedAfter(const std::wstring& src, const wchar_t* args, int n)
    {
        SetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", std::to_wstring(n).c_str());
        long code = Setup(src + L"_crash", std::wstring(args) + L" log=" + kCrashLog);
        SetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", nullptr);
        return code;
    }

    // Whether folder holds the whole release of src, byte for byte; its
    // mark may be either variant's setup.exe.
    bool HoldsAt(const std::wstring& folder, const std::wstring& src)
    {
        for (const auto& file : TargetLayout(src))
        {
            const std::wstring at = folder + file.first.substr(dir.size());
            if (at == folder + L"\\Uninstall\\setup.exe")
            {
                if (!SameBytes(at, file.second) && !SameBytes(at, src + L"_crash\\setup.exe"))
                    return false;
            }
            else if (Exists(file.second) != Exists(at) || (Exists(file.second) && !SameBytes(at, file.second)))
                return false;
        }
        return true;
    }

    // The folders beside the install folder that a whole release lies in.
    std::vector<std::wstring> WholeReleases()
    {
        std::vector<std::wstring> found;
        for (const std::wstring& folder : [&] {
                 std::vector<std::wstring> all{dir};
                 for (const std::wstring& name : Leftovers())
                     all.push_back(Beside(name));
                 return all;
             }())
        {
            if (HoldsAt(folder, one) || HoldsAt(folder, two))
                found.push_back(folder);
        }
        return found;
    }

    // Right after an ended run that replaces a release: the install folder
    // holds a whole release, or is gone while one waits beside it; the
    // user's file lies in a whole release, as it was.
    void ExpectNothingLost()
    {
        const std::vector<std::wstring> whole = WholeReleases();
        EXPECT_TRUE(!whole.empty() && (whole[0] == dir || !Exists(dir)))
            << "no whole release in place: " << testing::PrintToString(Leftovers());
        bool found = false;
        for (const std::wstring& folder : whole)
        {
            std::string bytes;
            found |= ReadBytes(folder + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes;
        }
        EXPECT_TRUE(found) << "the user's file is in no whole release";
    }

    // After an ordinary run: src whole in place, described, the user's file
    // in it, nothing left beside.
    void ExpectFinished(const std::wstring& src, bool withUsersFile)
    {
        EXPECT_TRUE(HoldsAt(dir, src)) << "not the whole release of " << src;
        std::wstring version;
        wchar_t expected[64] = L"";
        GetPrivateProfileStringW(L"Startup", L"Version", L"", expected, 64, (src + L"\\setup.ini").c_str());
        ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"DisplayVersion", version, KEY_WOW64_64KEY);
        EXPECT_EQ(std::wstring(expected), version);
        ExpectShortcuts();
        ExpectService();
        if (withUsersFile)
        {
            std::string bytes;
            EXPECT_TRUE(ReadBytes(dir + L"\\" + kUsersFile, bytes) && bytes == kUsersBytes) << "the user's file";
        }
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    }

    void ExpectNothingInstalled()
    {
        EXPECT_TRUE(WaitRemovalDone(dir, 60000));
        EXPECT_FALSE(Exists(dir));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
        EXPECT_FALSE(Exists(DesktopLink()));
        EXPECT_FALSE(Exists(Group()));
        EXPECT_EQ(0u, ServiceState(kServiceName));
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers());
    }

    static std::wstring Logged(const wchar_t* args) { return std::wstring(args) + L" log=" + kCrashLog; }

    void WriteUsersFile()
    {
        CreateDirectoryW((dir + L"\\Data").c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(dir + L"\\" + kUsersFile, kUsersBytes));
    }

    const std::wstring one = L"C:\\work\\one";
    const std::wstring two = L"C:\\work\\two";
};

}  // namespace

// Release 1.0 replaced by 2.0, then 2.0 by 1.0, and so on: each N ends one
// such replacement after its N-th change.
TEST_F(CrashPoints, Upgrade)
{
    ASSERT_EQ(0, Setup(one));
    WriteUsersFile();
    std::wstring current = one;
    int n = 1;
    for (;; ++n)
    {
        const std::wstring& other = current == one ? two : one;
        SCOPED_TRACE(testing::Message() << "ended after change " << n << ", " << current << " replaced by " << other);
        DeleteFileW(kCrashLog);
        ShowLogOnFailure show(kCrashLog);
        long code = RunEndedAfter(other, L"s", n);
        if (code != static_cast<long>(kEndedAtCrashPoint))
        {
            EXPECT_EQ(0, code);
            ExpectFinished(other, true);
            break;
        }
        ExpectNothingLost();
        EXPECT_EQ(0, Setup(other, Logged(L"s")));
        ExpectFinished(other, true);
        if (HasFailure() || n > 1000)
            break;
        current = other;
    }
    std::cout << "An upgrade has " << n - 1 << " crash points." << std::endl;
}

// The same release installed again over itself.
TEST_F(CrashPoints, SameReleaseAgain)
{
    ASSERT_EQ(0, Setup(one));
    WriteUsersFile();
    int n = 1;
    for (;; ++n)
    {
        SCOPED_TRACE(testing::Message() << "ended after change " << n);
        DeleteFileW(kCrashLog);
        ShowLogOnFailure show(kCrashLog);
        long code = RunEndedAfter(one, L"s", n);
        if (code != static_cast<long>(kEndedAtCrashPoint))
        {
            EXPECT_EQ(0, code);
            ExpectFinished(one, true);
            break;
        }
        ExpectNothingLost();
        EXPECT_EQ(0, Setup(one, Logged(L"s")));
        ExpectFinished(one, true);
        if (HasFailure() || n > 1000)
            break;
    }
    std::cout << "A run of the same release again has " << n - 1 << " crash points." << std::endl;
}

// A first install ended after its N-th change, finished; then the silent
// uninstall ended after its N-th change, finished: nothing is left.
TEST_F(CrashPoints, FirstInstallAndUninstall)
{
    bool installDone = false, uninstallDone = false;
    int n = 1, installPoints = 0, uninstallPoints = 0;
    for (; !(installDone && uninstallDone) && n <= 1000 && !HasFailure(); ++n)
    {
        SCOPED_TRACE(testing::Message() << "ended after change " << n);
        DeleteFileW(kCrashLog);
        ShowLogOnFailure show(kCrashLog);
        long code = installDone ? -1 : RunEndedAfter(one, L"s", n);
        if (code == static_cast<long>(kEndedAtCrashPoint))
        {
            EXPECT_TRUE(!Exists(dir) || HoldsAt(dir, one)) << "a half installation";
            installPoints = n;
        }
        else if (!installDone)
        {
            EXPECT_EQ(0, code) << "the first install";
            installDone = true;
        }
        EXPECT_EQ(0, Setup(one, Logged(L"s")));
        ExpectFinished(one, false);

        code = uninstallDone ? -1 : RunEndedAfter(one, L"delpkg quiet", n);
        if (code == static_cast<long>(kEndedAtCrashPoint))
        {
            EXPECT_TRUE(!Exists(dir) || HoldsAt(dir, one)) << "a half installation";
            uninstallPoints = n;
        }
        else if (!uninstallDone)
        {
            EXPECT_EQ(0, code) << "the uninstall";
            ASSERT_TRUE(WaitRemovalDone(dir, 60000));
            uninstallDone = true;
        }
        long finished = Setup(one, Logged(L"delpkg quiet"));
        EXPECT_TRUE(finished == 0 || finished == 1605) << finished;
        ExpectNothingInstalled();
    }
    std::cout << "A first install has " << installPoints << " crash points, the silent uninstall "
              << uninstallPoints << "." << std::endl;
}

// The quiet uninstall as deployment tools and the Programs list start it:
// "<install>\Uninstall\setup.exe" delpkg quiet, the test variant there,
// the user's data in the folder. With E2E_PIN_OWN_FOLDERS=1 the variant
// refuses to rename a folder its own program lies in, as Windows does (Wine
// would not), so the folder moves entry by entry; else it moves whole.
// After each ended run the product is whole or on its way out: the next run
// (the same command while its program is there, else the package's) ends
// with nothing of the product left, and answers 1605 only when neither its
// folder nor its entry was there.
TEST_F(CrashPoints, UninstallFromItsFolder)
{
    const bool pinned = Env(L"E2E_PIN_OWN_FOLDERS") == L"1";
    SetEnvironmentVariableW(L"SETUP_PIN_OWN_FOLDERS", pinned ? L"1" : nullptr);
    const std::wstring uninstaller = L"\"" + dir + L"\\Uninstall\\setup.exe\" ";
    int n = 1;
    for (;; ++n)
    {
        SCOPED_TRACE(testing::Message() << "ended after change " << n << (pinned ? ", pinned" : ", whole"));
        // Installed with the variant as its Uninstall\setup.exe.
        ASSERT_EQ(0, Setup(one + L"_crash", L"s"));
        WriteUsersFile();
        DeleteFileW(kCrashLog);
        ShowLogOnFailure show(kCrashLog);
        SetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", std::to_wstring(n).c_str());
        long code = RunAndWait(uninstaller + Logged(L"delpkg quiet"));
        SetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", nullptr);
        if (code != static_cast<long>(kEndedAtCrashPoint))
        {
            EXPECT_TRUE(code == 0 || code == 3010) << code;
            ExpectNothingInstalled();
            break;
        }
        // The product: its folder or its entry. A moved-aside folder alone may
        // be on its way out already, its removal script at work.
        const bool productLeft =
            Exists(dir) || RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY);
        const bool sameCommand = Exists(dir + L"\\Uninstall\\setup.exe");
        long finished = sameCommand ? RunAndWait(uninstaller + Logged(L"delpkg quiet"))
                                    : Setup(one, Logged(L"delpkg quiet"));
        EXPECT_TRUE(finished == 0 || finished == 3010 || (finished == 1605 && !productLeft))
            << finished << (sameCommand ? " from the install folder" : " from the package");
        ExpectNothingInstalled();
        if (HasFailure() || n > 1000)
            break;
    }
    std::cout << "The quiet uninstall from its folder (" << (pinned ? "entry by entry" : "whole") << ") has "
              << n - 1 << " crash points." << std::endl;
}

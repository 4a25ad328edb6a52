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
//
// The same runs enumerate every race point (RacePoints): before its N-th
// change the variant swaps a folder of the user's data for a link to a
// decoy folder outside the install folder, and the run goes on. After each
// run the decoy is as it was (its files, their bytes and attributes, and
// what a link inside it leads to), and the product is whole or gone as
// above.
#include <windows.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/upgrade_fixture.h"
#include "tests/support/crash_points.h"

namespace {

const wchar_t kUsersFile[] = L"Data\\array.db";
// Each N's runs write one log, shown when that N failed.
const wchar_t kCrashLog[] = L"C:\\crash.log";
const char kUsersBytes[] = "the user's data";
// How long the removal script may take, an upper bound on a slow machine
// (emulated): the wait ends as soon as the folder is gone. A run that leaves
// a folder to the restart makes every later N wait this long.
constexpr DWORD kRemovalWaitMs = 60000;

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
        Disarm();
        SetEnvironmentVariableW(L"SETUP_PIN_OWN_FOLDERS", nullptr);
        Upgrade::TearDown();
    }

    // How the variant breaks into a run at its n-th change: here it ends
    // the run right after it (RacePoints swaps a folder before it).
    virtual void Arm(int n) { SetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", std::to_wstring(n).c_str()); }
    virtual void Disarm() { SetEnvironmentVariableW(L"SETUP_END_AFTER_CHANGE", nullptr); }
    // Whether the run that answered code met its n-th change.
    virtual bool Reached(long code) { return code == static_cast<long>(kEndedAtCrashPoint); }
    virtual std::string Point(int n) { return "ended after change " + std::to_string(n); }
    // Before each run that is broken into, after it, and once the ordinary
    // runs after it are done.
    virtual void BeforeRun() {}
    virtual void AfterRun() {}
    virtual void AfterFinished() {}
    // Whether the enumeration stops at this N.
    virtual bool Stop() { return HasFailure(); }
    virtual const char* Points() { return "crash points"; }

    // The package without its images (they are optional), at folder.
    void MakeSmallPackage(const std::wstring& folder, const wchar_t* version, const std::string& mark)
    {
        ASSERT_TRUE(CopyTree(package, folder));
        Unrecord(folder);
        for (const wchar_t* image : ImageFiles)
            DeleteFileW((folder + L"\\Application\\" + image).c_str());
        ASSERT_TRUE(SetSetting(folder, IniKey::Version, version));
        const std::wstring program = folder + L"\\Application\\" + kAppExe;
        std::string bytes;
        ASSERT_TRUE(ReadBytes(program, bytes) && WriteBytes(program, bytes + mark));
    }

    // Runs run (a run of the test variant) broken into at its n-th change.
    long BrokenInto(int n, const std::function<long()>& run)
    {
        BeforeRun();
        Arm(n);
        long code = run();
        Disarm();
        AfterRun();
        return code;
    }

    // Runs the test variant from src's copy, broken into at its n-th change.
    long RunBrokenInto(const std::wstring& src, const wchar_t* args, int n)
    {
        return BrokenInto(n, [&] { return Setup(src + L"_crash", Logged(args)); });
    }

    // Every N in turn, for every case: point(n, reached) breaks into a run at
    // its n-th change, checks what it left, finishes the work with ordinary
    // runs and sets reached when the run met that change. Ends at the first
    // N whose run went through whole (or whose checks ended early, reached
    // unset), or when Stop() says so; answers the N before that one.
    int EnumeratePoints(const std::function<void(int n, bool& reached)>& point)
    {
        int n = 1;
        for (; n <= 1000; ++n)
        {
            SCOPED_TRACE(testing::Message() << Point(n));
            DeleteFileW(kCrashLog);
            ShowLogOnFailure show(kCrashLog);
            bool reached = false;
            point(n, reached);
            if (!reached || Stop())
                break;
        }
        return n - 1;
    }

    // Whether folder holds no file of the release of src.
    bool HoldsNothingOf(const std::wstring& folder, const std::wstring& src)
    {
        for (const auto& file : TargetLayout(src))
        {
            if (Exists(folder + file.first.substr(dir.size())))
                return false;
        }
        return true;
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
        ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"DisplayVersion", version, KEY_WOW64_64KEY);
        EXPECT_EQ(ReadIniValue(src + L"\\setup.ini", IniKey::Version), version);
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
        EXPECT_TRUE(WaitRemovalDone(dir, kRemovalWaitMs));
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

    // Release 1.0 replaced by 2.0 and back (or, with sameRelease, 1.0 by
    // itself), each replacement broken into at its N-th change.
    void EnumerateReplacements(bool sameRelease)
    {
        ASSERT_EQ(0, Setup(one));
        WriteUsersFile();
        std::wstring current = one;
        const int points = EnumeratePoints([&](int n, bool& reached) {
            const std::wstring& other = sameRelease || current == two ? one : two;
            SCOPED_TRACE(testing::Message() << current << " replaced by " << other);
            long code = RunBrokenInto(other, L"s", n);
            reached = Reached(code);
            if (!reached)
            {
                EXPECT_EQ(0, code);
                ExpectFinished(other, true);
                AfterFinished();
                return;
            }
            ExpectNothingLost();
            EXPECT_EQ(0, Setup(other, Logged(L"s")));
            ExpectFinished(other, true);
            AfterFinished();
            current = other;
        });
        std::cout << (sameRelease ? "A run of the same release again has " : "An upgrade has ") << points << " "
                  << Points() << "." << std::endl;
    }

    // A first install broken into at each N and finished; in the same N, the
    // silent uninstall broken into and finished, until both went through.
    void EnumerateFirstInstallAndUninstall(bool withUninstall)
    {
        bool installDone = false, uninstallDone = !withUninstall;
        int installPoints = 0, uninstallPoints = 0;
        EnumeratePoints([&](int n, bool& reached) {
            if (!installDone)
            {
                long code = RunBrokenInto(one, L"s", n);
                if (Reached(code))
                {
                    EXPECT_TRUE(HoldsAt(dir, one) || HoldsNothingOf(dir, one)) << "a half installation";
                    installPoints = n;
                }
                else
                {
                    EXPECT_EQ(0, code) << "the first install";
                    installDone = true;
                }
            }
            EXPECT_EQ(0, Setup(one, Logged(L"s")));
            ExpectFinished(one, false);

            if (!uninstallDone)
            {
                long code = RunBrokenInto(one, L"delpkg quiet", n);
                if (Reached(code))
                {
                    EXPECT_TRUE(!Exists(dir) || HoldsAt(dir, one)) << "a half installation";
                    uninstallPoints = n;
                }
                else
                {
                    EXPECT_EQ(0, code) << "the uninstall";
                    ASSERT_TRUE(WaitRemovalDone(dir, kRemovalWaitMs));
                    uninstallDone = true;
                }
            }
            long finished = Setup(one, Logged(L"delpkg quiet"));
            EXPECT_TRUE(finished == 0 || finished == 1605) << finished;
            ExpectNothingInstalled();
            AfterFinished();
            reached = !(installDone && uninstallDone);
        });
        std::cout << "A first install has " << installPoints << " " << Points() << ", the silent uninstall "
                  << uninstallPoints << "." << std::endl;
    }

    void EnumerateUninstallFromItsFolder()
    {
        const bool pinned = Env(L"E2E_PIN_OWN_FOLDERS") == L"1";
        SetEnvironmentVariableW(L"SETUP_PIN_OWN_FOLDERS", pinned ? L"1" : nullptr);
        const std::wstring uninstaller = L"\"" + dir + L"\\Uninstall\\setup.exe\" ";
        const int points = EnumeratePoints([&](int n, bool& reached) {
            SCOPED_TRACE(pinned ? "pinned" : "whole");
            // Installed with the variant as its Uninstall\setup.exe.
            ASSERT_EQ(0, Setup(one + L"_crash", L"s"));
            WriteUsersFile();
            long code = BrokenInto(n, [&] { return RunAndWait(uninstaller + Logged(L"delpkg quiet")); });
            reached = Reached(code);
            if (!reached)
            {
                EXPECT_TRUE(code == 0 || code == 3010) << code;
                ExpectNothingInstalled();
                AfterFinished();
                return;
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
            AfterFinished();
        });
        std::cout << "The quiet uninstall from its folder (" << (pinned ? "entry by entry" : "whole") << ") has "
                  << points << " " << Points() << "." << std::endl;
    }

    const std::wstring one = L"C:\\work\\one";
    const std::wstring two = L"C:\\work\\two";
};

// What a user who may change the data folder does while setup runs: before
// the variant's N-th change, Data\sub (wherever the run has moved it) becomes
// a link to the decoy, a folder of someone else's outside the install
// folder; the run goes on (tests/support/swap_before_change.h).
class RacePoints : public CrashPoints
{
protected:
    void SetUp() override
    {
        CrashPoints::SetUp();
        if (HasFatalFailure())
            return;
        reached = CreateEventW(nullptr, TRUE, FALSE, kSwapReachedEvent);
        ASSERT_NE(nullptr, reached);
        SetEnvironmentVariableW(L"SETUP_SWAP_INSTALL_DIR", dir.c_str());
        SetEnvironmentVariableW(L"SETUP_SWAP_FOLDER", L"Data\\sub");
        SetEnvironmentVariableW(L"SETUP_SWAP_DECOY", kDecoy);
        MakeDecoy();
        decoyAsMade = DecoyNow();
        ASSERT_EQ(6u, decoyAsMade.size()) << "the decoy and what its link leads to";
    }

    void TearDown() override
    {
        for (const wchar_t* name : {L"SETUP_SWAP_INSTALL_DIR", L"SETUP_SWAP_FOLDER", L"SETUP_SWAP_DECOY"})
            SetEnvironmentVariableW(name, nullptr);
        if (reached != nullptr)
            CloseHandle(reached);
        CrashPoints::TearDown();
        std::cout << "A folder was swapped for a link at the race points " << testing::PrintToString(swappedAt)
                  << "; the decoy was touched at " << testing::PrintToString(touchedAt) << "." << std::endl;
        // No swap at all would test nothing.
        EXPECT_FALSE(swappedAt.empty()) << "no run met Data\\sub to swap";
    }

    void Arm(int n) override
    {
        point = n;
        ResetEvent(reached);
        SetEnvironmentVariableW(L"SETUP_SWAP_BEFORE_CHANGE", std::to_wstring(n).c_str());
    }
    void Disarm() override { SetEnvironmentVariableW(L"SETUP_SWAP_BEFORE_CHANGE", nullptr); }
    bool Reached(long) override { return reached != nullptr && WaitForSingleObject(reached, 0) == WAIT_OBJECT_0; }
    std::string Point(int n) override { return "Data\\sub swapped for a link before change " + std::to_string(n); }
    const char* Points() override { return "race points"; }
    // Every N is run, so that the output names each one that fails.
    bool Stop() override { return HasFatalFailure(); }

    // The user's data: a subfolder with files beside the user's file. A
    // first install meets an install folder of empty folders.
    void BeforeRun() override
    {
        if (!Exists(dir))
        {
            for (const wchar_t* folder : {L"", L"\\Data", L"\\Data\\sub", L"\\Images"})
                ASSERT_TRUE(CreateDirectoryW((dir + folder).c_str(), nullptr)) << GetLastError();
            return;
        }
        CreateDirectoryW((dir + L"\\Data").c_str(), nullptr);
        CreateDirectoryW((dir + L"\\Data\\sub").c_str(), nullptr);
        // Named as the decoy's files are: a deletion by path that the link
        // redirects meets one of them.
        for (const wchar_t* name : {L"notes.txt", L"read-only.txt"})
            ASSERT_TRUE(WriteBytes(dir + L"\\Data\\sub\\" + name, "the user's own"));
    }

    // The user's link goes (wherever the run left it: the next ordinary run
    // would meet it as a link planted before it, which other tests cover),
    // and so does the folder it took the place of.
    void AfterRun() override
    {
        // Nothing below the swapped folder is left to the restart: the link
        // would lead that deletion into the decoy.
        const std::wstring below = L"\\data\\sub";
        for (std::wstring pending : PendingDeletions())
        {
            CharLowerW(&pending[0]);
            const size_t at = pending.find(below);
            if (at != std::wstring::npos && (at + below.size() == pending.size() || pending[at + below.size()] == L'\\') &&
                reported.insert(pending).second)
                ADD_FAILURE() << "race point " << point << ": left to the restart below the swapped folder: "
                              << testing::PrintToString(pending);
        }
        std::vector<std::wstring> roots{dir};
        for (const std::wstring& name : Leftovers())
            roots.push_back(Beside(name));
        for (const std::wstring& root : roots)
            RemoveLinksBelow(root);
        for (int k = 1; k < 16; ++k)
        {
            const std::wstring aside = std::wstring(kDecoy) + L"~swapped" + std::to_wstring(k);
            if (!Exists(aside))
                break;
            swappedAt.push_back(point);
            RemoveTree(aside);
        }
    }

    // The decoy as it was made, else a failure that names the point and
    // what changed, and a new decoy for the next point.
    // What a failed point left beside the install folder goes too (its
    // failure is reported), so that each N starts as the first did.
    void AfterFinished() override
    {
        const std::vector<std::string> changes = DecoyChanges();
        EXPECT_TRUE(changes.empty()) << "race point " << point << ": the decoy was touched: "
                                     << testing::PrintToString(changes);
        if (!changes.empty())
        {
            touchedAt.push_back(point);
            MakeDecoy();
        }
        for (const std::wstring& name : Leftovers())
        {
            RemoveLinksBelow(Beside(name));
            RemoveTree(Beside(name));
        }
    }

    static void RemoveLinksBelow(const std::wstring& folder)
    {
        for (const std::wstring& name : ListFolder(folder))
        {
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                continue;
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                EXPECT_TRUE(RemoveUnixLink(path)) << "the user's link " << testing::PrintToString(path);
            else
                RemoveLinksBelow(path);
        }
    }

    // The decoy: files of each kind of attribute, a folder, and a link to a
    // folder of its own (kBeyond) that a walk must not enter.
    void MakeDecoy()
    {
        RemoveUnixLink(std::wstring(kDecoy) + L"\\elsewhere");
        RemoveTree(kDecoy);
        RemoveTree(kBeyond);
        ASSERT_TRUE(CreateDirectoryW(kDecoy, nullptr) && CreateDirectoryW(kBeyond, nullptr));
        ASSERT_TRUE(CreateDirectoryW((std::wstring(kDecoy) + L"\\inner").c_str(), nullptr));
        const struct
        {
            const wchar_t* name;
            DWORD attributes;
        } files[] = {{L"\\notes.txt", FILE_ATTRIBUTE_NORMAL},
                     {L"\\read-only.txt", FILE_ATTRIBUTE_READONLY},
                     {L"\\inner\\hidden.txt", FILE_ATTRIBUTE_HIDDEN}};
        for (const auto& file : files)
        {
            const std::wstring path = kDecoy + std::wstring(file.name);
            ASSERT_TRUE(WriteBytes(path, "someone else's " + std::string(path.begin(), path.end())));
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), file.attributes));
        }
        ASSERT_TRUE(WriteBytes(std::wstring(kBeyond) + L"\\far.txt", "further away"));
        ASSERT_TRUE(MakeUnixLink(std::wstring(kDecoy) + L"\\elsewhere", kBeyond));
    }

    // Every entry of the decoy and of what its link leads to: attributes and,
    // for a file, bytes. A link is noted as one, never entered.
    std::map<std::wstring, std::string> DecoyNow()
    {
        std::map<std::wstring, std::string> now;
        AddEntries(kDecoy, now);
        AddEntries(kBeyond, now);
        return now;
    }

    static void AddEntries(const std::wstring& folder, std::map<std::wstring, std::string>& now)
    {
        for (const std::wstring& name : ListFolder(folder))
        {
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = GetFileAttributesW(path.c_str());
            std::string bytes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                ReadBytes(path, bytes);
            now[path] = "attributes " + std::to_string(attributes) + ", " + std::to_string(bytes.size()) + " bytes: " +
                        bytes;
            if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY)
                AddEntries(path, now);
        }
    }

    std::vector<std::string> DecoyChanges()
    {
        const std::map<std::wstring, std::string> now = DecoyNow();
        std::vector<std::string> changes;
        auto narrow = [](const std::wstring& path) { return std::string(path.begin(), path.end()); };
        for (const auto& entry : decoyAsMade)
        {
            auto found = now.find(entry.first);
            if (found == now.end())
                changes.push_back("gone: " + narrow(entry.first));
            else if (found->second != entry.second)
                changes.push_back("changed: " + narrow(entry.first) + " (" + entry.second + " -> " + found->second + ")");
        }
        for (const auto& entry : now)
        {
            if (decoyAsMade.count(entry.first) == 0)
                changes.push_back("new: " + narrow(entry.first));
        }
        return changes;
    }

    static constexpr const wchar_t* kDecoy = L"C:\\decoy";
    static constexpr const wchar_t* kBeyond = L"C:\\beyond";
    HANDLE reached = nullptr;
    int point = 0;
    std::map<std::wstring, std::string> decoyAsMade;
    std::vector<int> swappedAt, touchedAt;
    std::set<std::wstring> reported;   // restart deletions already reported
};

}  // namespace

// Release 1.0 replaced by 2.0, then 2.0 by 1.0, and so on: each N ends one
// such replacement after its N-th change.
TEST_F(CrashPoints, Upgrade)
{
    EnumerateReplacements(false);
}

// The same release installed again over itself.
TEST_F(CrashPoints, SameReleaseAgain)
{
    EnumerateReplacements(true);
}

// A first install ended after its N-th change, finished; then the silent
// uninstall ended after its N-th change, finished: nothing is left.
TEST_F(CrashPoints, FirstInstallAndUninstall)
{
    EnumerateFirstInstallAndUninstall(true);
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
    EnumerateUninstallFromItsFolder();
}

// Release 1.0 replaced by 2.0 and back, the user's data folder holding a
// subfolder with files: each N swaps that subfolder before the N-th change.
TEST_F(RacePoints, UpgradeWithData)
{
    EnumerateReplacements(false);
}

// "<install>\Uninstall\setup.exe" delpkg quiet, the same data.
TEST_F(RacePoints, UninstallFromItsFolder)
{
    EnumerateUninstallFromItsFolder();
}

// A first install over an install folder of empty folders (Data\sub among
// them), each N finished and removed by ordinary runs.
TEST_F(RacePoints, FirstInstallOverEmptyFolders)
{
    EnumerateFirstInstallAndUninstall(false);
}

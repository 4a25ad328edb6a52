// What a deployment tool and its administrator see of the real setup.exe:
// the log of "log=<file>", files in use replaced at the next restart with
// 3010, the usage box of "/?", and what an unknown switch does (see
// install_fixture.h).
#include "tests/e2e/install_fixture.h"

#include <functional>

namespace {

class AdminLog : public InstallFixture
{
protected:
    // The lines that the runs since offset added to the log, checked for
    // their time stamp and process id; the bytes must be UTF-8.
    static std::vector<std::string> NewLines(const std::string& bytes, size_t offset)
    {
        std::vector<std::string> lines;
        for (size_t end; (end = bytes.find("\r\n", offset)) != std::string::npos; offset = end + 2)
        {
            std::string line = bytes.substr(offset, end - offset);
            unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0, pid = 0;
            int text = 0;
            EXPECT_EQ(8, sscanf(line.c_str(), "%4u-%2u-%2u %2u:%2u:%2u.%3u [%u] %n", &y, &mo, &d, &h, &mi, &s, &ms,
                                &pid, &text))
                << "no time stamp: " << line;
            EXPECT_TRUE(y >= 2000 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 61)
                << line;
            EXPECT_NE(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.c_str(), -1, nullptr, 0))
                << "not UTF-8: " << line;
            lines.push_back(line.substr(text));
        }
        EXPECT_EQ(offset, bytes.size()) << "the log ends with a whole line";
        return lines;
    }

    static std::string Utf8(const std::wstring& text)
    {
        std::string out(text.size() * 3 + 1, '\0');
        int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()),
                                       nullptr, nullptr);
        out.resize(size > 0 ? size - 1 : 0);
        return out;
    }

    static bool HasLine(const std::vector<std::string>& lines, const std::string& part)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
};

}  // namespace

// One log file for a row of silent runs: each run appends its lines, with its
// reason and its exit code, and the file keeps one byte-order mark.
TEST_F(AdminLog, SilentRunsAppendWhatTheyDidAndWhy)
{
    // Outside the work folder, which each case cleans.
    const std::wstring logs = L"C:\\Setup Logs ü";
    const std::wstring log = logs + L"\\setup.log";
    RemoveTree(logs);
    ASSERT_TRUE(CreateDirectoryW(logs.c_str(), nullptr));
    HANDLE mutex = nullptr;
    struct Case
    {
        const char* what;
        std::function<std::wstring()> prepare;   // gives the package to run, as the case needs it
        std::wstring args;
        long exitCode;
        std::vector<std::string> lines;          // each in some new line of the log
        std::vector<std::string> absent = {};    // in none of them
    };
    const std::string dirText = Utf8(dir);
    // What the install makes outside its folder, each by its path, and what
    // the uninstall removes.
    const std::string entry = "HKEY_LOCAL_MACHINE\\" + Utf8(base) + "Uninstall\\QRT50X" +
                              (wow64 ? " (the registry's 32-bit view of 64-bit Windows, below Wow6432Node)"
                                     : " (32-bit Windows: the registry's only view)");
    const std::string links[] = {Utf8(DesktopLink()), Utf8(Group()) + "\\Strandvue.lnk",
                                 Utf8(Group()) + "\\Uninstall.lnk"};
    const std::string runValue = "HKEY_LOCAL_MACHINE\\" + Utf8(base) + "Run, Strandvue";
    const std::string serviceMade = nt6 ? "The service is installed and started (Zerbex.exe -i answered 0)."
                                        : "Run value written: " + runValue + " = \"" + dirText + "\\DORiveZavuv.exe\" min";
    const std::string serviceStopped = nt6 ? "The service is stopped (Zerbex.exe -k answered 0)." : "Run value removed: " + runValue;
    const std::string serviceRemoved = nt6 ? "The service is removed (Zerbex.exe -u answered 0)." : "Run value removed: " + runValue;
    const std::vector<Case> cases = {
        {"a complete install", [&] { return package; }, L"s", 0,
         {"Setup Strandvue 1.0.0.0 started: ", "Windows ", nt6 ? "Windows 6." : "Windows 5.",
          wow64 ? ", 64-bit (setup runs under WOW64)" : ", 32-bit", "Languages: system ",
          "Run mode: silent install", "Product: Strandvue version 1.00.00, publisher Calverin",
          "Install folder: " + dirText, "This setup.exe carries the record of its release: ",
          "The package check passed.", "The package is the release's: every file it installs checked",
          // The folders beside the install folder, said once before they appear.
          "Setup works in folders beside the install folder, each named for its part",
          "Building the new release in ", "Copied DORiveZavuv.exe",
          "The swap: an empty stand-in for the earlier release made at ", "The new release is in place: " + dirText,
          "Programs-list entry written: " + entry + ": Strandvue, DisplayVersion 1.00.00, publisher Calverin",
          serviceMade, "Start-menu group made: " + Utf8(Group()), "Shortcut made: " + links[0],
          "Shortcut made: " + links[1], "Shortcut made: " + links[2], "Renamed for removal: ", "Removed: ",
          "Exit code: 0"},
         // A first install has no earlier release to stop, remove or put back.
         {"Service step FAILED", "Next: ", "The service is stopped", "Shortcut removed: ", "NOT "}},
        {"the same release again",
         [&] {
             EXPECT_EQ(0, Setup(package));
             return package;
         },
         L"s", 0,
         {"(the same release)", "The swap: the earlier release renamed from " + dirText + " to ",
          "The new release is in place: " + dirText, "Renamed for removal: ", "Removed: ", "Exit code: 0"}},
        {"a broken package",
         [&] {
             std::wstring copy = CopyOfPackage();
             DeleteFileW((copy + L"\\Application\\mingwm10.dll").c_str());
             return copy;
         },
         L"/S", 1603,
         {"This setup.exe carries no record of its package (a build made without the release command): the "
          "package was not checked.",
          "The package check refused the install: The installation package is missing the file ",
          "mingwm10.dll.", "Exit code: 1603"}},
        {"a foreign folder",
         [&] {
             CreateDirectoryW(dir.c_str(), nullptr);
             WriteBytes(dir + L"\\notes.txt", "someone else's");
             return package;
         },
         L"quiet", 1603,
         {"The package check refused the install: The folder " + dirText +
              " belongs to other software. Nothing was installed.",
          "Exit code: 1603"}},
        {"a second instance",
         [&] {
             mutex = HoldGuardAsSetup(kInstanceMutex);
             return package;
         },
         // Nobody writes to the log now: the second setup says there why it did nothing.
         L"s", 1618, {"Run mode: silent install", "Another setup of Strandvue is running", "Exit code: 1618"}},
        {"the silent uninstall",
         [&] {
             EXPECT_EQ(0, Setup(package));
             return dir + L"\\Uninstall";
         },
         L"delpkg quiet", 0,
         {"Run mode: silent uninstall", serviceStopped, serviceRemoved, "Moved aside for removal: " + dirText + " to ",
          "Shortcut removed: " + links[0], "Shortcut removed: " + links[1], "Shortcut removed: " + links[2],
          "Start-menu group removed: " + Utf8(Group()), "Programs-list entry removed: " + entry,
          "The removal script removes what is left of ", "a backstop: nothing waits for a restart", "Exit code: 0"},
         // Complete: nothing waits for a restart, and the log says none does,
         // once.
         {"Deleted at the next restart", "Backstop at the next restart", "Service step FAILED", "NOT "}},
    };

    size_t offset = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Clean();
        std::wstring from = c.prepare();
        // The switch takes any letter case and either leading sign.
        const wchar_t* spelling = &c == &cases[1] ? L"/LOG=" : &c == &cases[2] ? L"-Log=" : L"log=";
        EXPECT_EQ(c.exitCode, Setup(from, c.args + L" \"" + spelling + log + L"\""));
        if (mutex != nullptr)
        {
            CloseHandle(mutex);
            mutex = nullptr;
        }
        // What outlives the uninstaller has ended before the next case.
        EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
        std::string bytes;
        ASSERT_TRUE(ReadBytes(log, bytes));
        ASSERT_GE(bytes.size(), 3u);
        EXPECT_EQ("\xEF\xBB\xBF", bytes.substr(0, 3));
        EXPECT_EQ(std::string::npos, bytes.find("\xEF\xBB\xBF", 3)) << "one byte-order mark, at the start";
        auto lines = NewLines(bytes, offset == 0 ? 3 : offset);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(0u, lines.front().find("Setup Strandvue 1.0.0.0 started: ")) << lines.front();
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(lines, line)) << "no line with: " << line << "\n" << testing::PrintToString(lines);
        for (const std::string& line : c.absent)
            EXPECT_FALSE(HasLine(lines, line)) << "a line with: " << line << "\n" << testing::PrintToString(lines);
        offset = bytes.size();
    }
    // Every tagged folder the runs named was explained and introduced first.
    std::string bytes;
    ASSERT_TRUE(ReadBytes(log, bytes));
    EXPECT_EQ("", TaggedFolderNamedUnexplained(bytes));
    RemoveTree(logs);
}

// A log that cannot be opened ends the run before it changes anything. A
// Unix symbolic link stands for a junction or link a user made: Wine shows
// one to a folder as a reparse point, one to a file as the file itself.
TEST_F(AdminLog, LogThatCannotBeOpenedEndsWith1622)
{
    CreateDirectoryW(L"C:\\work", nullptr);
    CreateDirectoryW(L"C:\\work\\a folder", nullptr);
    CreateDirectoryW(L"C:\\work\\target", nullptr);
    CreateDirectoryW(L"C:\\work\\logs", nullptr);
    ASSERT_TRUE(WriteBytes(L"C:\\work\\target\\victim.txt", "another program's file"));
    ASSERT_TRUE(MakeUnixLink(L"C:\\work\\linked", L"C:\\work\\target"));
    ASSERT_TRUE(MakeUnixLink(L"C:\\work\\logs\\setup.log", L"C:\\work\\target\\victim.txt"));
    const std::wstring paths[] = {
        L"C:\\work\\linked\\setup.log",           // through a link to another folder
        L"C:\\work\\logs\\setup.log",             // the log's own name a link to another file
        L"C:\\work\\no such folder\\setup.log",   // Wine enforces no file security: a missing folder stands
                                                  // for one the administrator cannot write to
        L"C:\\work\\a folder",                    // a folder, not a file
        L"",                                      // nothing given
        L"C:\\work\\" + std::wstring(300, L'x') + L".log",   // too long: never cut into another name
    };
    const auto before = DriveC();
    for (const std::wstring& path : paths)
    {
        SCOPED_TRACE(testing::PrintToString(path));
        for (const wchar_t* args : {L"s", L"delpkg quiet", L""})
        {
            EXPECT_EQ(1622, Setup(package, std::wstring(args) + L" \"log=" + path + L"\"")) << args;
            EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC())) << args;
            EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
        }
    }
    // Nothing was written where the links lead.
    EXPECT_EQ(std::vector<std::wstring>{L"victim.txt"}, ListFolder(L"C:\\work\\target"));
    std::string victim;
    EXPECT_TRUE(ReadBytes(L"C:\\work\\target\\victim.txt", victim));
    EXPECT_EQ("another program's file", victim);
    EXPECT_TRUE(RemoveUnixLink(L"C:\\work\\linked"));
    EXPECT_TRUE(RemoveUnixLink(L"C:\\work\\logs\\setup.log"));
}

// A log in the install folder would go with the release the run replaces
// or removes (and, held open, keep that folder from moving): the run does
// nothing, creates no file there and writes nothing into one that is there,
// and ends with 1622, whatever letter case or short name the path is
// written in.
TEST_F(AdminLog, LogInTheInstallFolderEndsWith1622)
{
    ASSERT_EQ(0, Setup(package));
    wchar_t shortDir[MAX_PATH] = L"";
    ASSERT_NE(0u, GetShortPathNameW(dir.c_str(), shortDir, MAX_PATH));
    std::wstring upper = dir;
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    for (const std::wstring& log : {dir + L"\\setup.log", upper + L"\\Uninstall\\setup.log",
                                    std::wstring(shortDir) + L"\\setup.log"})
    {
        for (const wchar_t* args : {L"s", L"delpkg quiet"})
        {
            SCOPED_TRACE(testing::PrintToString(log) + " " + testing::PrintToString(std::wstring(args)));
            EXPECT_EQ(1622, Setup(package, std::wstring(args) + L" \"log=" + log + L"\""));
            EXPECT_FALSE(Exists(log)) << "a refused log leaves no file";
            ExpectInstalled(package);
            ExpectRegistered();
            // A file of that name that is there already stays as it was.
            ASSERT_TRUE(WriteBytes(log, "the administrator's own notes\r\n"));
            EXPECT_EQ(1622, Setup(package, std::wstring(args) + L" \"log=" + log + L"\""));
            std::string text;
            EXPECT_TRUE(ReadBytes(log, text));
            EXPECT_EQ("the administrator's own notes\r\n", text);
            DeleteFileW(log.c_str());
        }
    }
}

namespace {

class UsageBox : public InstallFixture
{
};

}  // namespace

// The usage box: the switches and the exit codes, whatever else the command
// line says, and nothing changed on the machine. An unknown word in a run
// with the wizard shows the same box, names the word, and ends with 1639.
TEST_F(UsageBox, ChangesNothing)
{
    const auto before = DriveC();
    const struct { const wchar_t* args; DWORD exitCode; const wchar_t* unknown; } cases[] = {
        {L"/?", 0, nullptr},
        {L"-?", 0, nullptr},
        {L"HELP", 0, nullptr},
        {L"s /? log=C:\\usage.log", 0, nullptr},
        {L"delpkg quiet help", 0, nullptr},
        {L"/silent", 1639, L"Unknown switch \"silent\""},
        {L"delpkg /qn", 1639, L"Unknown switch \"qn\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.args)));
        std::wstring line = L"\"" + package + L"\\setup.exe\" " + c.args;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        HWND box = WaitForWindow(L"Strandvue Setup", 30000);
        EXPECT_NE(nullptr, box) << "no usage box";
        if (box != nullptr)
        {
            std::wstring text = WindowText(GetDlgItem(box, 0xFFFF));
            for (const wchar_t* part : {L"log=<file>", L"delpkg", L"quiet", L"norestart", L"1603", L"1605",
                                        L"1618", L"1622", L"1639", L"3010"})
                EXPECT_NE(std::wstring::npos, text.find(part)) << testing::PrintToString(part);
            if (c.unknown != nullptr)
            {
                EXPECT_EQ(0u, text.find(c.unknown)) << testing::PrintToString(text);
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        EXPECT_EQ(c.exitCode, code);
        if (code == STILL_ACTIVE)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC()));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    }
}

namespace {

class Switches : public AdminLog
{
};

}  // namespace

// "norestart", which deployment tools add by habit, changes nothing: the
// install and the quiet uninstall run as without it.
TEST_F(Switches, NoRestartIsUnderstood)
{
    EXPECT_EQ(0, Setup(package, L"/S /norestart"));
    ExpectInstalled(package);
    ExpectRegistered();
    EXPECT_EQ(0, Setup(dir + L"\\Uninstall", L"delpkg quiet -NoRestart"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
    EXPECT_FALSE(Exists(dir));
}

// A mistyped switch in a windowless run: 1639 at once, no window, nothing
// installed or removed, and the log names the word.
TEST_F(Switches, UnknownWordInAWindowlessRunChangesNothing)
{
    const struct { const wchar_t* args; bool fromInstallation; const char* word; } cases[] = {
        {L"s /qn", false, "qn"},
        {L"/quiet -silent", false, "silent"},
        {L"/S norestart /qb", false, "qb"},
        {L"delpkg /qn quiet", true, "qn"},
        {L"delpkg quiet /x", true, "x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.args)));
        Clean();
        std::wstring from = package;
        if (c.fromInstallation)
        {
            ASSERT_EQ(0, Setup(package));
            from = dir + L"\\Uninstall";
        }
        CreateDirectoryW(L"C:\\work", nullptr);
        const std::wstring log = L"C:\\work\\switch.log";
        const auto before = DriveC();
        std::vector<std::wstring> windows;
        EXPECT_EQ(1639, RunWatchingWindows(L"\"" + from + L"\\setup.exe\" " + c.args + L" log=" + log, windows));
        EXPECT_TRUE(windows.empty()) << testing::PrintToString(windows);
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC()));
        EXPECT_EQ(c.fromInstallation, RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
        if (c.fromInstallation)
        {
            ExpectInstalled(package);
            ExpectRegistered();
        }
        std::string bytes;
        ASSERT_TRUE(ReadBytes(log, bytes));
        const auto lines = NewLines(bytes, 3);
        EXPECT_TRUE(HasLine(lines, std::string("Unknown switch \"") + c.word + "\": nothing is done"))
            << testing::PrintToString(lines);
        EXPECT_TRUE(HasLine(lines, "Exit code: 1639")) << testing::PrintToString(lines);
    }
}

namespace {

// Run without a display (tests/wine/run.sh --no-display): no window can be
// made.
class NoDesktop : public AdminLog
{
};

}  // namespace

// A wizard that cannot show its window fails with its reason in the log,
// and changes nothing: neither a 0 that a deployment tool would take for an
// install, nor a removal nobody confirmed.
TEST_F(NoDesktop, WizardThatCannotShowItsWindowFailsAndSaysWhy)
{
    const struct { const char* what; bool installedFirst; const wchar_t* args; const char* instead; } cases[] = {
        {"the install wizard", false, L"", "run setup.exe s."},
        {"the uninstall wizard", true, L"delpkg", "run setup.exe delpkg quiet."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Clean();
        CreateDirectoryW(L"C:\\work", nullptr);
        if (c.installedFirst)
        {
            ASSERT_EQ(0, Setup(package));
        }
        const std::wstring from = c.installedFirst ? dir + L"\\Uninstall" : package;
        const std::wstring log = L"C:\\work\\wizard.log";
        const auto before = DriveC();
        std::vector<std::wstring> windows;
        EXPECT_EQ(1603, RunWatchingWindows(L"\"" + from + L"\\setup.exe\" " + c.args + L" log=" + log, windows));
        // Wine's own hidden helper windows (the input method's) may appear; nothing is shown.
        EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                                 [](const std::wstring& w) { return w.size() >= 8 && w.substr(w.size() - 8) == L" visible"; }))
            << testing::PrintToString(windows);
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC()));
        EXPECT_EQ(c.installedFirst, RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
        std::string bytes;
        ASSERT_TRUE(ReadBytes(log, bytes));
        const auto lines = NewLines(bytes, 3);
        for (const std::string& part :
             {std::string("Product: Strandvue version 1.00.00, publisher Calverin"),
              std::string("The wizard cannot show its window: "), std::string(c.instead),
              std::string("Exit code: 1603")})
        {
            EXPECT_TRUE(HasLine(lines, part)) << "no line with: " << part << "\n" << testing::PrintToString(lines);
        }
    }
}

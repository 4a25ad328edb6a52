// The silent install of the real setup.exe (see install_fixture.h).
#include "tests/e2e/install_fixture.h"

#include <sddl.h>
#include <shellapi.h>

namespace {
class SilentInstall : public InstallFixture
{
protected:
    // What a refused install must leave as it was: the files of drive C:
    // and the Programs-list entries.
    struct Machine
    {
        std::map<std::wstring, DWORD> files;
        std::vector<std::wstring> entries;
    };
    Machine MachineNow() { return {DriveC(), RegSubkeyNames(HKEY_LOCAL_MACHINE, base + L"Uninstall", KEY_WOW64_64KEY)}; }

    // A refused install changes nothing: no folder, no shortcut, no
    // Programs-list entry of any name, no Run value, no service.
    void ExpectNothingMade(const Machine& before)
    {
        const Machine now = MachineNow();
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before.files, now.files)) << "no folder, no shortcut";
        EXPECT_EQ(before.entries, now.entries) << "no Programs-list entry";
        std::wstring run;
        EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Run", kAppTitle, run, KEY_WOW64_64KEY));
        EXPECT_EQ(0u, ServiceState(kServiceName));
    }
};
}  // namespace

TEST_F(SilentInstall, InstallsTheTargetLayout)
{
    EXPECT_EQ(0, Setup(package));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
    ExpectService();
    EXPECT_EQ(0, CountProcesses(kAppExe)) << "LaunchAPInSilentMode is 0 in the sample package";

    // The Programs list starts the setup copy from the quoted command.
    std::wstring uninstall;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"UninstallString", uninstall,
                              KEY_WOW64_64KEY));
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(uninstall.c_str(), &argc);
    ASSERT_EQ(2, argc);
    EXPECT_STREQ((dir + L"\\Uninstall\\setup.exe").c_str(), argv[0]);
    EXPECT_STREQ(L"delpkg", argv[1]);
    LocalFree(argv);

    // NT 6.x: the compatibility markers of setup.exe (lower-cased) and of the
    // installed application (as composed).
    std::wstring setupPath = package + L"\\setup.exe";
    for (auto& c : setupPath)
        c = towlower(c);
    DWORD value = 0;
    EXPECT_EQ(nt6, ReadRegDword(HKEY_CURRENT_USER, kPersisted, setupPath, value) && value == 1) << setupPath;
    EXPECT_EQ(nt6, ReadRegDword(HKEY_CURRENT_USER, kPersisted, dir + L"\\" + kAppExe, value) && value == 1);
}

TEST_F(SilentInstall, LaunchesTheApplicationWhenAsked)
{
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(SetSetting(copy, IniKey::LaunchAPInSilentMode, L"1"));
    EXPECT_EQ(0, Setup(copy));
    EXPECT_NE(nullptr, WaitForWindow(kAppTitle, 10000)) << "the installed application did not start";
    EXPECT_EQ(1, CountProcesses(kAppExe));
}

// Another setup of ours runs: the wizard on its first screen, with its log
// open, or a setup of an earlier release, which holds its session's name.
// This one changes nothing, adds nothing to the running setup's log (the
// same file), and says why in a log of its own.
TEST_F(SilentInstall, SecondInstanceChangesNothing)
{
    const std::wstring first = L"C:\\first.log";
    const std::wstring second = L"C:\\second.log";
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
    HANDLE wizard = StartProgram(L"\"" + package + L"\\setup.exe\" log=" + first);
    ASSERT_NE(nullptr, wizard);
    ASSERT_NE(nullptr, WaitForWindow(L"Strandvue - Installation Wizard", 60000));
    std::string before;
    EXPECT_TRUE(ReadBytes(first, before) && before.find("Run mode: install wizard") != std::string::npos) << before;
    EXPECT_EQ(1618, Setup(package, L"s log=" + first));
    EXPECT_EQ(1618, Setup(package, L"delpkg quiet log=" + first));
    EXPECT_EQ(1618, Setup(package, L"s log=" + second));
    std::string after;
    EXPECT_TRUE(ReadBytes(first, after) && after == before) << after;
    std::string why;
    ReadBytes(second, why);
    EXPECT_NE(std::string::npos, why.find("Another setup of Strandvue is running")) << why;
    EXPECT_NE(std::string::npos, why.find("Exit code: 1618")) << why;
    TerminateProcess(wizard, 0);
    CloseHandle(wizard);

    HANDLE earlier = HoldGuardAsSetup(L"Strandvue");   // an earlier release's setup in this session
    ASSERT_NE(nullptr, earlier);
    EXPECT_EQ(1618, Setup(package, L"s"));
    EXPECT_EQ(1618, Setup(package, L"delpkg"));
    CloseHandle(earlier);
    EXPECT_FALSE(Exists(dir));
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
}

TEST_F(SilentInstall, OverwritesAnEarlierInstallation)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring changed[] = {dir + L"\\" + kAppExe, dir + L"\\Translations\\Tolvane_de.qm",
                                    dir + L"\\Uninstall\\setup.ini", dir + L"\\" + ImageFiles[0]};
    for (const auto& path : changed)
        ASSERT_TRUE(WriteBytes(path, "changed by the user"));
    EXPECT_EQ(0, Setup(package));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();   // replaced, not doubled
    ExpectService();

    // NT 6.x: the earlier service was stopped, then removed, each run ended
    // before the next began, before the new one was installed; a first
    // install runs -i alone. The tool's log is the application's own file,
    // carried into the new release.
    auto runs = ToolRuns();
    if (!nt6)
    {
        EXPECT_TRUE(runs.empty());
        return;
    }
    ASSERT_EQ(4u, runs.size()) << "expected -i, then -k -u -i";
    EXPECT_EQ(L"-i", runs[0].first);
    EXPECT_EQ(L"-k", runs[1].first);
    EXPECT_EQ(L"-u", runs[2].first);
    EXPECT_EQ(L"-i", runs[3].first);
}

TEST_F(SilentInstall, ClosesTheRunningApplication)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_GE(RunAndWait(L"cmd /c start \"\" \"" + dir + L"\\" + kAppExe + L"\""), 0);
    ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 10000));
    ASSERT_TRUE(WriteBytes(dir + L"\\Translations\\Tolvane_en.qm", "changed"));
    EXPECT_EQ(0, Setup(package)) << "the program file was still in use";
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kAppTitle));
    EXPECT_EQ(0, CountProcesses(kAppExe));
    ExpectInstalled(package);
}

// A broken package is refused before anything is installed: the machine
// afterwards is exactly as before, with no entry or shortcut for a program
// that is not there.
TEST_F(SilentInstall, RefusesABrokenPackageAndChangesNothing)
{
    std::vector<std::wstring> required = {L"setup.ini", L"Application\\DORiveZavuv.exe",
                                          L"Application\\mingwm10.dll"};
    for (const wchar_t* name : SetupLibraries)
        required.push_back(name);
    for (const wchar_t* name : TranslationFiles)
        required.push_back(std::wstring(L"Application\\Translations\\") + name);
    if (nt6)
        required.push_back(L"Application\\Zerbex.exe");

    // Each case changes a fresh copy of the package; setup runs as startedAs.
    struct Case
    {
        std::wstring what;
        std::wstring missing;          // a file taken out of the package
        std::wstring fileName;         // an APPFileName value written into setup.ini
        std::wstring startedAs = L"setup.exe";
    };
    std::vector<Case> cases;
    for (const std::wstring& file : required)
        cases.push_back({file + L" missing", file, L""});
    // Started under another name, setup has no setup.exe to leave as the uninstaller.
    cases.push_back({L"setup.exe renamed", L"", L"", L"install.exe"});
    // Paths, devices, nothing, and the names of the installation's own items.
    for (const wchar_t* value : {L"bin\\TideMon.exe", L"..\\DORiveZavuv.exe", L"C:DORiveZavuv.exe", L"CON",
                                 L"nul.exe", L" ", L"Uninstall", L"SETUP.INI", L"Zerbex.exe"})
        cases.push_back({std::wstring(KeyOf(IniKey::APPFileName).name) + L"=" + value, L"", value});

    const Machine before = MachineNow();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.what));
        Clean();
        std::wstring copy = CopyOfPackage();
        if (!c.missing.empty())
        {
            ASSERT_TRUE(DeleteFileW((copy + L"\\" + c.missing).c_str()));
        }
        if (!c.fileName.empty())
        {
            ASSERT_TRUE(SetSetting(copy, IniKey::APPFileName, c.fileName));
            // The program is there under that name wherever a file can be, so
            // that only the setting's rule can refuse it.
            CopyFileW((copy + L"\\Application\\" + kAppExe).c_str(),
                      (copy + L"\\Application\\" + c.fileName).c_str(), TRUE);
        }
        if (c.startedAs != L"setup.exe")
        {
            ASSERT_TRUE(MoveFileW((copy + L"\\setup.exe").c_str(), (copy + L"\\" + c.startedAs).c_str()));
        }

        EXPECT_EQ(1603, RunAndWait(L"\"" + copy + L"\\" + c.startedAs + L"\" s"));
        ExpectNothingMade(before);
    }
}

// A file where the install folder should be is someone else's too.
TEST_F(SilentInstall, FileInPlaceOfTheFolderIsRefused)
{
    ASSERT_TRUE(WriteBytes(dir, "a file of that name"));
    const Machine before = MachineNow();
    EXPECT_EQ(1603, Setup(package));
    ExpectNothingMade(before);
    DeleteFileW(dir.c_str());
}

// A Program Files folder, or an install folder of an earlier install, that
// others than the system may change is refused: whoever may write there
// could replace the service tool, which runs as SYSTEM. Wine keeps what a
// DACL grants Everyone (see SetFolderDacl).
TEST_F(SilentInstall, FolderOthersMayChangeIsRefused)
{
    const std::wstring othersMay = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)";
    const std::wstring systemOnly = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)";
    const std::wstring programFiles = dir.substr(0, dir.rfind(L'\\'));
    for (bool earlierInstall : {false, true})
    {
        SCOPED_TRACE(earlierInstall ? "the install folder of an earlier install" : "the Program Files folder");
        Clean();
        if (earlierInstall)
        {
            ASSERT_EQ(0, Setup(package));
        }
        const std::wstring folder = earlierInstall ? dir : programFiles;
        ASSERT_TRUE(SetFolderDacl(folder, othersMay));
        const auto before = DriveC();
        std::wstring log = L"C:\\rights.log";
        DeleteFileW(log.c_str());
        EXPECT_EQ(1603, Setup(package, L"s log=" + log));
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC({log})));
        std::string text;
        ReadBytes(log, text);
        EXPECT_NE(std::string::npos, text.find("belongs to other software")) << text;
        DeleteFileW(log.c_str());
        ASSERT_TRUE(SetFolderDacl(folder, systemOnly));
        EXPECT_EQ(0, Setup(package)) << "taken once only the system may change it";
    }
}

// What is optional stays optional: the images, and the service tool outside NT 6.x.
TEST_F(SilentInstall, InstallsWithoutTheOptionalFiles)
{
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(RemoveTree(copy + L"\\Application\\Images"));
    if (!nt6)
    {
        ASSERT_TRUE(DeleteFileW((copy + L"\\Application\\Zerbex.exe").c_str()));
    }
    EXPECT_EQ(0, Setup(copy));
    EXPECT_TRUE(Exists(dir + L"\\" + kAppExe));
    ExpectRegistered();
    ExpectShortcuts();
}

TEST_F(SilentInstall, ServiceToolThatCannotStartEndsTheInstall)
{
    // A tool file that is no program: its process cannot be created.
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(WriteBytes(copy + L"\\Application\\Zerbex.exe", "not a program"));
    if (!nt6)
    {
        // Outside NT 6.x the tool is neither copied nor run.
        EXPECT_EQ(0, Setup(copy));
        EXPECT_FALSE(Exists(dir + L"\\Zerbex.exe"));
        ExpectShortcuts();
        return;
    }
    // The service is part of the release: without it nothing of the
    // release stays, in the folder or outside it. The log says which step
    // failed and what came next; a first install puts back no earlier
    // release.
    const std::wstring log = L"C:\\service-tool.log";
    DeleteFileW(log.c_str());
    EXPECT_EQ(1603, Setup(copy, L"s log=" + log));
    EXPECT_FALSE(Exists(dir));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY));
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_FALSE(Exists(Group()));
    std::string text;
    ASSERT_TRUE(ReadBytes(log, text));
    size_t at = 0;
    for (const char* line : {"Service step FAILED: installing and starting the service (Zerbex.exe -i): the tool "
                             "could not be started",
                             "Next: taking the new release out again (no release was installed before).",
                             "Programs-list entry removed: ", "Exit code: 1603"})
    {
        at = text.find(line, at);
        EXPECT_NE(std::string::npos, at) << "no line, or not in order: " << line << "\n" << text;
        if (at == std::string::npos)
            break;
    }
    EXPECT_EQ(std::string::npos, text.find("putting the earlier release back")) << text;
    EXPECT_EQ("", TaggedFolderNamedUnexplained(text));
    DeleteFileW(log.c_str());

    // Over an installed release, that release is put back whole, service
    // and all, with the application's data, and nothing is left beside.
    ASSERT_EQ(0, Setup(package));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\Data").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(dir + L"\\Data\\array.db", "the user's data"));
    EXPECT_EQ(1603, Setup(copy));
    std::string bytes;
    EXPECT_TRUE(ReadBytes(dir + L"\\Data\\array.db", bytes) && bytes == "the user's data") << bytes;
    ASSERT_TRUE(RemoveTree(dir + L"\\Data"));
    ExpectInstalled(package);
    ExpectRegistered();
    ExpectShortcuts();
    ExpectService();
    const std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
    for (const std::wstring& name : ListFolder(parent))
        EXPECT_NE(L'~', name[0]) << "left beside the install folder: " << name;
}

TEST_F(SilentInstall, UnwritableProgramsListIsReported)
{
    // An entry left by someone else that refuses writes to everyone, as to a
    // user without the right to write there.
    SECURITY_ATTRIBUTES denying = {sizeof(denying), nullptr, FALSE};
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(D;;KA;;;WD)(A;;KR;;;WD)", SDDL_REVISION_1, &denying.lpSecurityDescriptor, nullptr));
    HKEY key = nullptr;
    ASSERT_EQ(0, RegCreateKeyExW(HKEY_LOCAL_MACHINE, (base + L"Uninstall\\QRT50X").c_str(), 0, nullptr, 0,
                                 KEY_READ | KEY_WOW64_64KEY, &denying, &key, nullptr));
    LocalFree(denying.lpSecurityDescriptor);
    RegCloseKey(key);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (base + L"Uninstall\\QRT50X").c_str(), 0, KEY_WRITE | KEY_WOW64_64KEY,
                      &key) == ERROR_SUCCESS)
    {
        RegCloseKey(key);
        GTEST_SKIP() << "Known Wine gap: registry key security is not enforced (Wine 8 opened a key whose "
                        "security descriptor denies writes), so no registry write can be made to fail here";
    }

    DeleteFileW(L"C:\\unregistered.log");
    EXPECT_EQ(1603, Setup(package, L"s log=C:\\unregistered.log"))
        << "an install without its Programs-list entry is not complete";
    EXPECT_TRUE(RegValueNames(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY).empty());
    EXPECT_FALSE(Exists(dir + L"\\" + kAppExe)) << "the install is undone";
    std::string log;
    ReadBytes(L"C:\\unregistered.log", log);
    EXPECT_NE(std::string::npos,
              log.find("The install failed: The new release could not be registered with Windows. Nothing was changed."))
        << log;
}

// An install ended hard before its first copy leaves only empty folders:
// they are ours to install into.
TEST_F(SilentInstall, InstallsOverTheEmptyFoldersOfAnInterruptedInstall)
{
    for (const wchar_t* sub : {L"", L"\\Uninstall", L"\\Images", L"\\Translations"})
        ASSERT_TRUE(CreateDirectoryW((dir + sub).c_str(), nullptr)) << sub;
    EXPECT_EQ(0, Setup(package));
    ExpectInstalled(package);
    ExpectRegistered();
}

namespace {

// Sets or clears the read-only attribute of every file below folder.
void SetReadOnly(const std::wstring& folder, bool readOnly)
{
    for (const auto& entry : TreeSnapshot(folder))
    {
        if (entry.second & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        DWORD attributes = GetFileAttributesW(entry.first.c_str());
        attributes = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesW(entry.first.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    }
}

// The files of folder that carry the read-only attribute.
std::vector<std::wstring> ReadOnlyFiles(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    for (const auto& entry : TreeSnapshot(folder))
    {
        if (entry.second & FILE_ATTRIBUTE_READONLY)
            files.push_back(entry.first);
    }
    return files;
}

class ReadOnlyMedia : public InstallFixture
{
protected:
    // The installed files (the service tool's own log aside) that are read-only.
    std::vector<std::wstring> ReadOnlyTargets(const std::wstring& src) const
    {
        std::vector<std::wstring> files;
        for (const auto& file : TargetLayout(src))
        {
            DWORD attributes = GetFileAttributesW(file.first.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
                files.push_back(file.first);
        }
        return files;
    }
};

}  // namespace

// A package from read-only media (a CD, a read-only share) installs files
// that the next install can overwrite: Windows refuses to overwrite a
// read-only file (Wine does not, so the attribute itself is checked).
TEST_F(ReadOnlyMedia, InstallsNoReadOnlyFile)
{
    const std::wstring disc = CopyOfPackage();
    SetReadOnly(disc, true);
    const size_t sourceFiles = ReadOnlyFiles(disc).size();
    ASSERT_GT(sourceFiles, 100u);

    EXPECT_EQ(0, Setup(disc));
    ExpectInstalled(disc);
    ExpectRegistered();
    EXPECT_EQ(std::vector<std::wstring>{}, ReadOnlyTargets(disc));
    EXPECT_EQ(sourceFiles, ReadOnlyFiles(disc).size()) << "the package is never changed";

    // The next release over an installation whose files someone made
    // read-only: every file is the new one, and none is read-only.
    SetReadOnly(dir, true);
    SetReadOnly(disc, false);
    for (const std::wstring& changed : {disc + L"\\Application\\" + kAppExe,
                                        disc + L"\\Application\\Translations\\" + TranslationFiles[0],
                                        disc + L"\\Application\\" + ImageFiles[0]})
    {
        std::string bytes;
        ASSERT_TRUE(ReadBytes(changed, bytes));
        ASSERT_TRUE(WriteBytes(changed, bytes + "next release"));
    }
    EXPECT_EQ(0, Setup(disc));
    ExpectInstalled(disc);
    EXPECT_EQ(std::vector<std::wstring>{}, ReadOnlyTargets(disc));
}


// Every path the install makes must fit in every Program Files folder:
// "C:\\Program Files (x86)\\" (23 characters), the longest image name
// (Images\\ and 25 characters) and the NT 6.x service tool leave 203
// characters for the folder name in a path of at most 259 (longer names are
// refused: RefusedFolderNamesMakeNothing), in either prefix.
TEST_F(SilentInstall, LongestFolderNameInstalls)
{
    const std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
    std::wstring copy = CopyOfPackage();
    std::wstring name(203, L'L');
    ASSERT_TRUE(SetSetting(copy, IniKey::APPFolderName, name));
    EXPECT_EQ(0, Setup(copy));
    std::wstring longDir = parent + L"\\" + name;
    for (const auto& file : TargetLayout(copy))
    {
        std::wstring target = longDir + file.first.substr(dir.size());
        EXPECT_TRUE(SameBytes(target, file.second)) << target;
    }
    DeleteServiceIfPresent(kServiceName);
    EndProcesses(L"Zerbex.exe");
    RemoveTree(longDir);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (base + L"Uninstall\\" + name).c_str(), KEY_WOW64_64KEY, 0);
}

// A folder name that is no plain name (a path, a drive, a parent, nothing),
// one too long for a path of the layout in some Program Files folder, or a
// device name the file system under Wine would take for an ordinary name
// (the listing shows what was made: a look-up of CONIN$ finds the console
// device anywhere) is refused before anything is made.
TEST_F(SilentInstall, RefusedFolderNamesMakeNothing)
{
    const struct { std::wstring name; bool unicodeIni; } cases[] = {
        {L"", false}, {L".", false}, {L"..", false}, {L"C:", false}, {L"..\\..\\windows", false}, {L"\\", false},
        {L"QRT50X\\..\\..", false},
        {std::wstring(204, L'L'), false}, {std::wstring(215, L'L'), false}, {std::wstring(224, L'L'), false},
        {std::wstring(226, L'L'), false},
        {L"COM\u00B9", true}, {L"com\u00B2.tools", true}, {L"LPT\u00B3", true}, {L"lpt\u00B9 .x", true},
        {L"CONIN$", true}, {L"conout$", true}, {L"CLOCK$.log", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.name));
        Clean();
        std::wstring copy = CopyOfPackage();
        ASSERT_TRUE(c.unicodeIni ? WriteUnicodeSetupIni(copy, c.name)
                                 : SetSetting(copy, IniKey::APPFolderName, c.name));
        const Machine before = MachineNow();
        EXPECT_EQ(1603, Setup(copy));
        ExpectNothingMade(before);
    }
}

// A refused install starts nothing, even when the package asks for the
// application: the folder of that name is another program's.
TEST_F(SilentInstall, RefusedInstallStartsNothing)
{
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(SetSetting(copy, IniKey::LaunchAPInSilentMode, L"1"));
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((copy + L"\\Application\\" + kAppExe).c_str(), (dir + L"\\" + kAppExe).c_str(), FALSE));
    EXPECT_EQ(1603, Setup(copy));
    // setup returns only after CreateProcessW has returned: a started
    // program would be counted now.
    EXPECT_EQ(0, CountProcesses(kAppExe)) << "the foreign folder's program was started";
    EXPECT_EQ(std::vector<std::wstring>{kAppExe}, ListFolder(dir));
}

// The install folder lies in the system's own Program Files folder. Where
// that is not Programme, a Programme folder is neither made nor used, even
// one a user made first (the user could replace what runs as SYSTEM).
TEST_F(SilentInstall, InstallsIntoTheSystemsProgramFiles)
{
    ASSERT_NE(0, _wcsicmp(L"C:\\Programme\\QRT50X", dir.c_str())) << "for a Windows without Programme";
    ASSERT_FALSE(Exists(L"C:\\Programme"));
    EXPECT_EQ(0, Setup(package));
    ExpectInstalled(package);
    EXPECT_FALSE(Exists(L"C:\\Programme")) << "setup made a folder at the drive's root";

    Clean();
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Programme", nullptr));
    EXPECT_EQ(0, Setup(package));
    ExpectInstalled(package);
    EXPECT_EQ(std::vector<std::wstring>{}, ListFolder(L"C:\\Programme")) << "the user's folder was used";
    RemoveTree(L"C:\\Programme");
}

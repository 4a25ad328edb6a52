// setup.exe started from a folder that someone else can write to, as a
// download folder is: libraries planted beside it, several starts at once,
// and the working folder of the programs it starts. Runs on the test display
// (the wizard) in a fresh prefix; see install_fixture.h.
#include "tests/e2e/install_fixture.h"

#include <sddl.h>

#include "res/resource.h"

namespace {

// What setup's process looked for by name with its own folder first, in some
// mode, before its search was limited (the loader's trace: WINEDEBUG=+module),
// and the libraries that system libraries load later on Windows. Left out:
// ntdll, kernel32, kernelbase and msvcrt, bound before setup's first
// instruction, which Windows serves from its known-DLL list whatever lies
// beside a program (Wine has no such list).
const std::initializer_list<const wchar_t*> kPlantedNames = {
    L"version.dll", L"uxtheme.dll", L"comctl32.dll", L"dwmapi.dll", L"cryptbase.dll", L"imm32.dll",
    L"ole32.dll", L"combase.dll", L"rpcrt4.dll", L"user32.dll", L"gdi32.dll", L"win32u.dll", L"advapi32.dll",
    L"sechost.dll", L"ucrtbase.dll", L"shell32.dll", L"shcore.dll", L"shlwapi.dll", L"zlib1.dll", L"winex11.drv",
};

// The name Wine's DllOverrides key takes for a library file: without ".dll".
std::wstring OverrideName(const std::wstring& file)
{
    const size_t dot = file.rfind(L".dll");
    return dot != std::wstring::npos && dot + 4 == file.size() ? file.substr(0, dot) : file;
}

const wchar_t kTraces[] = L"C:\\traces";
const wchar_t kInstallTitle[] = L"Strandvue - Installation Wizard";
const wchar_t kUninstallTitle[] = L"Strandvue - Uninstallation Wizard";
const int kAppCurrentFolderId = 100;   // the sample application's label showing its current folder

class SafeStart : public InstallFixture
{
protected:
    void SetUp() override
    {
        InstallFixture::SetUp();
        RemoveTree(kTraces);
        ASSERT_TRUE(CreateDirectoryW(kTraces, nullptr));
        // Inherited by every program the test starts: the planted libraries
        // leave their trace there.
        ASSERT_TRUE(SetEnvironmentVariableW(L"PLANTED_TRACE_DIR", kTraces));
    }

    void TearDown() override
    {
        for (auto& p : started)
        {
            TerminateProcess(p.hProcess, 9);
            CloseHandle(p.hProcess);
            CloseHandle(p.hThread);
        }
        started.clear();
        SetEnvironmentVariableW(L"PLANTED_TRACE_DIR", nullptr);
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\setup.exe\\DllOverrides");
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\bare_name_loader.exe\\DllOverrides");
        RemoveTree(kTraces);
        InstallFixture::TearDown();
    }

    // Plants a library under each name into folder, and tells Wine to prefer
    // such a native copy over its own for program (for these names only), as
    // Windows does for every library outside its known-DLL list.
    static void Plant(const std::wstring& folder, const wchar_t* program,
                      std::initializer_list<const wchar_t*> names = kPlantedNames)
    {
        const std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + program + L"\\DllOverrides";
        RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
        HKEY overrides = nullptr;
        ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &overrides,
                                     nullptr));
        for (const wchar_t* name : names)
        {
            const std::wstring file = folder + L"\\" + name;
            ASSERT_TRUE(CopyFileW(HelperPath(L"planted_library.dll").c_str(), file.c_str(), FALSE)) << file;
            const wchar_t order[] = L"native,builtin";
            ASSERT_EQ(0, RegSetValueExW(overrides, OverrideName(name).c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(order), sizeof(order)));
        }
        RegCloseKey(overrides);
    }

    // The traces the planted libraries left, by file name.
    static std::vector<std::wstring> Traces() { return ListFolder(kTraces); }

    // Starts commandLine in folder (the current folder a shell gives a
    // program it starts from there); null on failure.
    HANDLE Start(const std::wstring& commandLine, const std::wstring& folder, DWORD flags = 0)
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        std::wstring line = commandLine;
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, flags, nullptr, folder.c_str(), &startup,
                            &process))
            return nullptr;
        started.push_back(process);
        return process.hProcess;
    }

    static long ExitCodeAfter(HANDLE process, DWORD timeoutMs = 120000)
    {
        if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0)
            return -2;
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        return static_cast<long>(code);
    }

    // Drives the wizard titled title: its action button (Install or Remove),
    // then Finish once it shows. False when a step did not come.
    static bool RunWizard(const wchar_t* title)
    {
        HWND dialog = WaitForWindow(title, 20000);
        if (dialog == nullptr)
            return false;
        DWORD_PTR result = 0;
        SendMessageTimeoutW(GetDlgItem(dialog, IDC_INSTALL), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        HWND finish = GetDlgItem(dialog, IDOK);
        for (int i = 0; i < 600 && !IsWindowVisible(finish); ++i)
            Sleep(100);
        if (!IsWindowVisible(finish))
            return false;
        SendMessageTimeoutW(finish, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        return true;
    }

    // The current folder the running application shows.
    // The application's window can be found before it has made its label:
    // wait for the label too.
    static std::wstring AppCurrentFolder()
    {
        for (DWORD waited = 0; waited < 10000; waited += 50)
        {
            HWND app = FindWindowW(nullptr, kAppTitle);
            HWND label = app != nullptr ? GetDlgItem(app, kAppCurrentFolderId) : nullptr;
            std::wstring text = label != nullptr ? WindowText(label) : L"";
            if (!text.empty() && text != L"<no answer>")
                return text;
            Sleep(50);
        }
        return L"(no application window with its folder)";
    }

    std::vector<PROCESS_INFORMATION> started;
};

bool SameFolder(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// The planted libraries are real: a program in that folder that loads them by
// bare name runs their code. Without this the tests below could pass for the
// wrong reason.
TEST_F(SafeStart, PlantedLibrariesRunInAnOrdinaryProgram)
{
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(CopyFileW(HelperPath(L"bare_name_loader.exe").c_str(), (copy + L"\\bare_name_loader.exe").c_str(),
                          FALSE));
    for (const wchar_t* name : kPlantedNames)
    {
        Plant(copy, L"bare_name_loader.exe", {name});
        HANDLE loader = Start(L"\"" + copy + L"\\bare_name_loader.exe\" " + name, copy);
        ASSERT_NE(nullptr, loader);
        EXPECT_EQ(0, ExitCodeAfter(loader)) << name;
        EXPECT_TRUE(Exists(std::wstring(kTraces) + L"\\" + name + L".ran")) << name << " was not picked up";
    }
}

TEST_F(SafeStart, SilentInstallRunsNoPlantedLibrary)
{
    std::wstring copy = CopyOfPackage();
    Plant(copy, L"setup.exe");
    HANDLE setup = Start(L"\"" + copy + L"\\setup.exe\" s", copy);
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(0, ExitCodeAfter(setup));
    EXPECT_EQ(std::vector<std::wstring>{}, Traces());
    ExpectInstalled(copy);
}

TEST_F(SafeStart, InstallWizardRunsNoPlantedLibrary)
{
    std::wstring copy = CopyOfPackage();
    Plant(copy, L"setup.exe");
    HANDLE setup = Start(L"\"" + copy + L"\\setup.exe\"", copy);
    ASSERT_NE(nullptr, setup);
    EXPECT_TRUE(RunWizard(kInstallTitle));
    EXPECT_EQ(0, ExitCodeAfter(setup, 30000));
    EXPECT_EQ(std::vector<std::wstring>{}, Traces());
    ExpectInstalled(copy);
    // Finish with the box ticked: the application starts in its own folder,
    // not in the folder setup was started from.
    EXPECT_PRED2(SameFolder, dir, AppCurrentFolder());
}

TEST_F(SafeStart, UninstallWizardRunsNoPlantedLibrary)
{
    ASSERT_EQ(0, Setup(package));
    const std::wstring uninstallFolder = dir + L"\\Uninstall";
    Plant(uninstallFolder, L"setup.exe");
    std::wstring command;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"UninstallString", command,
                              KEY_WOW64_64KEY));
    HANDLE setup = Start(command, uninstallFolder);
    ASSERT_NE(nullptr, setup);
    EXPECT_TRUE(RunWizard(kUninstallTitle));
    EXPECT_EQ(0, ExitCodeAfter(setup, 30000));
    EXPECT_EQ(std::vector<std::wstring>{}, Traces());
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", KEY_WOW64_64KEY))
        << "the removal ran";
    // The self-removal script runs on after the wizard: let it end before the
    // next test installs into the same folder.
    EXPECT_TRUE(WaitRemovalDone(dir, 120000)) << testing::PrintToString(RemovalLeftovers(dir));
}

// Started at the same moment, one setup installs and every other one ends
// with 1618 and touches nothing. Over an installation whose application
// runs, so that the install lasts (it closes the application and waits a
// second) while the others start, as a real install lasts.
TEST_F(SafeStart, OneOfSimultaneousSetupsInstalls)
{
    ASSERT_EQ(0, Setup(package));
    ASSERT_GE(RunAndWait(L"cmd /c start \"\" \"" + dir + L"\\" + kAppExe + L"\""), 0);
    ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 10000));
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(SetSetting(copy, IniKey::LaunchAPInSilentMode, L"1"));
    const int count = 6;
    std::vector<HANDLE> setups;
    for (int i = 0; i < count; ++i)
    {
        HANDLE setup = Start(L"\"" + copy + L"\\setup.exe\" s", copy, CREATE_SUSPENDED);
        ASSERT_NE(nullptr, setup);
        setups.push_back(setup);
    }
    for (const auto& p : started)
        ResumeThread(p.hThread);
    std::vector<long> codes;
    for (HANDLE setup : setups)
        codes.push_back(ExitCodeAfter(setup));
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), 0L)) << testing::PrintToString(codes);
    EXPECT_EQ(count - 1, std::count(codes.begin(), codes.end(), 1618L)) << testing::PrintToString(codes);
    ExpectInstalled(copy);
    ASSERT_NE(nullptr, WaitForWindow(kAppTitle, 10000));
    Sleep(1000);
    EXPECT_EQ(1, CountProcesses(kAppExe)) << "one install started the application";
    if (nt6)
    {
        // The first install's -i, then one over-install's -k, -u, -i.
        EXPECT_EQ(4u, ToolRuns().size()) << "one install ran the service tool";
    }
}

// The service tool and the application see the install folder as their
// current folder, not the folder setup was started from.
TEST_F(SafeStart, StartedProgramsWorkInTheInstallFolder)
{
    std::wstring copy = CopyOfPackage();
    ASSERT_TRUE(SetSetting(copy, IniKey::LaunchAPInSilentMode, L"1"));
    // Twice: the second install stops and removes the earlier service (-k, -u)
    // before it installs it again (-i).
    for (int run = 0; run < 2; ++run)
    {
        HANDLE setup = Start(L"\"" + copy + L"\\setup.exe\" s", copy);
        ASSERT_NE(nullptr, setup);
        EXPECT_EQ(0, ExitCodeAfter(setup));
        EXPECT_PRED2(SameFolder, dir, AppCurrentFolder());
    }
    const auto folders = ToolRunFolders();
    EXPECT_EQ(nt6 ? 4u : 0u, folders.size());
    for (const auto& folder : folders)
    {
        EXPECT_PRED2(SameFolder, dir, folder);
    }
}

// Files the loader itself reads beside a program: an external manifest
// (setup.exe.manifest, whose activation context would take its <file>
// entries from setup's folder) and a setup.exe.local folder (the DLL
// redirection that serves libraries from it first). Each planted with the
// libraries it names, alone and together: setup loads none of them, and
// ends before it loads any library at all (1603, nothing changed), since
// Windows applies both to a program without a manifest of its own.
TEST_F(SafeStart, PlantedLoaderFilesChangeNothing)
{
    std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        "  <assemblyIdentity type=\"win32\" name=\"Planted.Setup\" version=\"1.0.0.0\" processorArchitecture=\"x86\"/>\r\n";
    for (const wchar_t* name : kPlantedNames)
        manifest += "  <file name=\"" + std::string(name, name + wcslen(name)) + "\"/>\r\n";
    manifest += "</assembly>\r\n";
    const struct
    {
        const char* name;
        bool manifest;
        bool local;
    } cases[] = {
        {"setup.exe.manifest", true, false},
        {"setup.exe.local", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RemoveTree(L"C:\\work");
        RemoveTree(kTraces);
        ASSERT_TRUE(CreateDirectoryW(kTraces, nullptr));
        std::wstring copy = CopyOfPackage(true);
        if (c.manifest)
        {
            ASSERT_TRUE(WriteBytes(copy + L"\\setup.exe.manifest", manifest));
            Plant(copy, L"setup.exe");
        }
        if (c.local)
        {
            ASSERT_TRUE(CreateDirectoryW((copy + L"\\setup.exe.local").c_str(), nullptr));
            Plant(copy + L"\\setup.exe.local", L"setup.exe");
        }
        const auto before = DriveC({L"C:\\traces"});
        HANDLE setup = Start(L"\"" + copy + L"\\setup.exe\" s", copy);
        ASSERT_NE(nullptr, setup);
        EXPECT_EQ(1603, ExitCodeAfter(setup));
        EXPECT_EQ(std::vector<std::wstring>{}, Traces());
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, DriveC({L"C:\\traces"})));
    }
    // Without them the same package installs.
    RemoveTree(L"C:\\work");
    const std::wstring copy = CopyOfPackage(true);
    HANDLE setup = Start(L"\"" + copy + L"\\setup.exe\" s", copy);
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(0, ExitCodeAfter(setup));
    ExpectInstalled(copy);
}

// Folder names that the command interpreter, the file system or other
// software read otherwise than we do: the real setup.exe installs silently,
// its real uninstall wizard removes, its real script runs, and afterwards
// the machine outside the install folder is exactly as before.
#include "tests/e2e/install_fixture.h"

#include <map>

#include "res/resource.h"

namespace {

const wchar_t kUninstallTitle[] = L"Strandvue - Uninstallation Wizard";
const wchar_t kInstallTitle[] = L"Strandvue - Installation Wizard";
// What %X% and !X! would expand to: a path that leads from the Program Files
// folder to the neighbours' folder.
const wchar_t kExpansion[] = L"\\..\\neighbours";

class UninstallSafety : public InstallFixture
{
protected:
    void SetUp() override
    {
        InstallFixture::SetUp();
        parent = dir.substr(0, dir.rfind(L'\\'));
        copy = CopyOfPackage();
        // Neighbours that a line naming another folder would delete or change,
        // read-only so that a stray attrib shows too.
        for (const std::wstring& folder : {std::wstring(L"C:\\neighbours"), parent + L"\\Tools 100"})
        {
            CreateDirectoryW(folder.c_str(), nullptr);
            ASSERT_TRUE(WriteBytes(folder + L"\\keep.txt", "someone else's"));
            SetFileAttributesW((folder + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        }
        // Every program that setup starts, the script included, inherits it.
        SetEnvironmentVariableW(L"X", kExpansion);
        texts = LoadLibraryExW((package + L"\\setupENU.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, texts);
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(L"X", nullptr);
        RemoveTree(L"C:\\neighbours");
        RemoveTree(parent + L"\\Tools 100");
        FreeLibrary(texts);
        InstallFixture::TearDown();
    }

    static std::map<std::wstring, DWORD> Machine(const std::wstring& installDir)
    {
        return DriveC({installDir});
    }

    std::wstring Text(UINT id) const
    {
        wchar_t text[1024] = L"";
        LoadStringW(texts, id, text, 1024);
        return text;
    }

    // Starts the wizard, presses its action button (Install or Remove), waits
    // for the last screen and returns its headline; the wizard stays open.
    std::wstring RunWizardToTheEnd(const std::wstring& commandLine, const wchar_t* title)
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        std::wstring line = commandLine;
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &wizard))
            return L"(not started)";
        dialog = WaitForWindow(title, 20000);
        if (dialog == nullptr)
            return L"(no window)";
        Click(IDC_INSTALL);
        for (int i = 0; i < 300 && !IsWindowVisible(GetDlgItem(dialog, IDOK)); ++i)
            Sleep(100);
        return WindowText(GetDlgItem(dialog, IDC_STATUS));
    }

    // Finish, and the wizard's exit code.
    long Finish()
    {
        Click(IDOK);
        DWORD code = 1234;
        if (WaitForSingleObject(wizard.hProcess, 20000) == WAIT_OBJECT_0)
            GetExitCodeProcess(wizard.hProcess, &code);
        CloseHandle(wizard.hProcess);
        CloseHandle(wizard.hThread);
        wizard = {};
        return static_cast<long>(code);
    }

    // The reason of an uninstall that found nothing of the product in folder.
    std::wstring NothingThere(const std::wstring& folder) const
    {
        std::wstring text = Text(IDS_REMOVE_NOTHING);
        const size_t mark = text.find(L"%1");
        return mark == std::wstring::npos ? text : text.replace(mark, 2, folder);
    }

    void Click(int id)
    {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(GetDlgItem(dialog, id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    }

    std::wstring parent;
    std::wstring copy;
    HMODULE texts = nullptr;
    PROCESS_INFORMATION wizard = {};
    HWND dialog = nullptr;
};

}  // namespace

TEST_F(UninstallSafety, EveryFolderNameRemovesOnlyItsFolder)
{
    const struct { const wchar_t* name; bool installable; } cases[] = {
        {L"%1", true},
        {L"%~dp0", true},
        {L"%X%", true},
        {L"..%X%", false},   // read as "..\%X%" by at least one command interpreter
        {L"Tools 100%", true},
        {L"!X!", true},
        {L"a^b", true},
        {L"a&b", true},
        {L"(x)", true},
        {L"a;b", true},
        {L"a,b", true},
        {L"a=b", true},
        {L"CON", false},
        {L"nul.txt", false},
        {L"\u00dcberwachung \u7ba1\u7406", true},   // outside the OEM code page of an English system
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const std::wstring installDir = parent + L"\\" + c.name;
        const std::wstring key = base + L"Uninstall\\" + c.name;
        ASSERT_TRUE(WriteUnicodeSetupIni(copy, c.name));
        const auto before = Machine(installDir);

        long installed = Setup(copy);
        if (!c.installable)
        {
            EXPECT_EQ(1603, installed) << "a name no folder can safely carry";
            EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY));
            EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, Machine(installDir)));
            continue;
        }
        ASSERT_EQ(0, installed);
        ASSERT_TRUE(Exists(installDir + L"\\Uninstall\\setup.exe"));

        std::wstring command;
        ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, L"UninstallString", command, KEY_WOW64_64KEY));
        EXPECT_EQ(Text(IDS_REMOVE_DONE), RunWizardToTheEnd(command, kUninstallTitle));
        EXPECT_EQ(0, Finish());
        EXPECT_FALSE(Exists(installDir)) << "moved aside before the wizard ended";
        // The moved-aside folder and its script go once the wizard has ended.
        EXPECT_TRUE(WaitRemovalDone(installDir, 120000)) << testing::PrintToString(RemovalLeftovers(installDir));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY));
        EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, Machine(installDir)))
            << "everything outside the install folder is as before";
        RemoveTree(installDir);
    }
}

// The uninstall of a package where nothing is installed removes nothing,
// writes no script and leaves every attribute on the drive as it was; its
// screen says so, as the silent uninstall's 1605 does.
TEST_F(UninstallSafety, NothingInstalledLeavesTheDriveAlone)
{
    ASSERT_TRUE(WriteUnicodeSetupIni(copy, L"QRT50X"));
    const auto before = Machine(dir);
    EXPECT_EQ(Text(IDS_REMOVE_FAILED), RunWizardToTheEnd(L"\"" + copy + L"\\setup.exe\" delpkg", kUninstallTitle));
    EXPECT_EQ(NothingThere(dir), WindowText(GetDlgItem(dialog, IDC_DETAIL)));
    Sleep(250);
    const std::wstring artifacts = Env(L"E2E_ARTIFACTS");
    CreateDirectoryW(artifacts.substr(0, artifacts.find_last_of(L"/\\")).c_str(), nullptr);
    CreateDirectoryW(artifacts.c_str(), nullptr);
    const std::wstring shot = artifacts + L"\\" + Env(L"E2E_SCENARIO") + L"-uninstall-nothing.bmp";
    EXPECT_TRUE(SaveScreenshot(shot)) << shot;
    EXPECT_EQ(0, Finish());
    // Anything handed over is there before the program ends.
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(dir));
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, Machine(dir)));
}

// A folder of other software is never adopted: the install fails before it
// writes anything, silently and in the wizard.
TEST_F(UninstallSafety, ForeignFolderIsRefused)
{
    const std::wstring foreign = parent + L"\\Shared Tools";
    ASSERT_TRUE(CreateDirectoryW(foreign.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((foreign + L"\\data").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(foreign + L"\\data\\settings.ini", "another product's"));
    ASSERT_TRUE(WriteBytes(foreign + L"\\setup.ini", "another product's setup.ini"));
    ASSERT_TRUE(WriteUnicodeSetupIni(copy, L"Shared Tools"));
    const auto before = Machine(L"");

    EXPECT_EQ(1603, Setup(copy));
    EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, Machine(L""))) << "nothing written, no shortcut";
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\Shared Tools", KEY_WOW64_64KEY));

    EXPECT_EQ(Text(IDS_INSTALL_FAILED), RunWizardToTheEnd(L"\"" + copy + L"\\setup.exe\"", kInstallTitle));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_LAUNCH)));
    EXPECT_EQ(0, Finish());
    EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, Machine(L"")));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base + L"Uninstall\\Shared Tools", KEY_WOW64_64KEY));

    // Nor does an uninstall of that name delete a file of it, or an entry of
    // its name; its screen says why.
    EXPECT_EQ(Text(IDS_REMOVE_FAILED), RunWizardToTheEnd(L"\"" + copy + L"\\setup.exe\" delpkg", kUninstallTitle));
    EXPECT_EQ(NothingThere(foreign), WindowText(GetDlgItem(dialog, IDC_DETAIL)));
    EXPECT_EQ(0, Finish());
    EXPECT_EQ(std::vector<std::wstring>{}, RemovalLeftovers(foreign));
    EXPECT_EQ(std::vector<std::wstring>{}, SnapshotChanges(before, Machine(L"")));
    RemoveTree(foreign);
}

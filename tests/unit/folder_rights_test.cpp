// Who may change the Program Files folder and the install folder. Wine
// enforces no file rights and keeps of a folder's descriptor only what Unix
// file modes hold (the owner and the system keep full access; what it
// grants Everyone comes back as the world's bits): the decision is tested
// on the descriptors Windows gives, made here, and on real folders with
// what Wine can keep.
#include "engine/filesystem/folder_rights.h"

#include <gtest/gtest.h>

#include <sddl.h>
#include <shlobj.h>

#include <string>

#include "tests/support/windows_side.h"

namespace {

const std::wstring kTrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The Windows folder of Windows 7, of Windows XP (where Power Users may
// change it) and of a Wine prefix (whose user owns every folder).
const std::wstring kWindows7 = L"O:" + kTrustedInstaller + L"D:PAI(A;OICIIO;GA;;;CO)(A;OICIIO;GA;;;SY)" +
                               L"(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;BA)(A;;0x1301bf;;;BA)(A;OICIIO;GXGR;;;BU)" +
                               L"(A;;0x1200a9;;;BU)(A;CIIO;GA;;;" + kTrustedInstaller + L")(A;;FA;;;" +
                               kTrustedInstaller + L")";
const std::wstring kWindowsXP =
    L"O:BAD:(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)(A;OICI;0x1301bf;;;PU)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
const std::wstring kWinePrefix =
    L"O:S-1-5-21-0-0-0-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)(A;OICI;0x1200a9;;;WD)";

class Descriptor
{
public:
    explicit Descriptor(const std::wstring& sddl)
    {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &m_value,
                                                                         nullptr))
            << testing::PrintToString(sddl);
    }
    ~Descriptor() { LocalFree(m_value); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    PSECURITY_DESCRIPTOR Get() const { return m_value; }

private:
    PSECURITY_DESCRIPTOR m_value = nullptr;
};

}  // namespace

TEST(SystemFolderRights, OnlyTheSystemMayChange)
{
    const std::wstring programFiles = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
    const struct
    {
        const char* what;
        std::wstring sddl;
        const std::wstring* windows;   // the Windows folder's descriptor
        bool onlySystem;
    } cases[] = {
        {"the system, administrators; users read", programFiles, &kWindows7, true},
        {"users may write files", programFiles + L"(A;;0x2;;;BU)", &kWindows7, false},
        {"users may add subfolders", programFiles + L"(A;;0x4;;;BU)", &kWindows7, false},
        {"users may delete children", programFiles + L"(A;;0x40;;;BU)", &kWindows7, false},
        {"users may change the entries", programFiles + L"(A;;WD;;;BU)", &kWindows7, false},
        {"users may take it over", programFiles + L"(A;;WO;;;BU)", &kWindows7, false},
        {"users may delete it", programFiles + L"(A;;SD;;;BU)", &kWindows7, false},
        {"users may write, generically", programFiles + L"(A;;GW;;;BU)", &kWindows7, false},
        {"authenticated users may do all", programFiles + L"(A;;FA;;;AU)", &kWindows7, false},
        {"everyone may do all", programFiles + L"(A;;GA;;;WD)", &kWindows7, false},
        {"what is made inside is the users'", programFiles + L"(A;OICIIO;GA;;;BU)", &kWindows7, false},
        {"files made inside are the users'", programFiles + L"(A;OIIO;0x2;;;BU)", &kWindows7, false},
        {"a user who made the folder", L"O:S-1-5-21-1-2-3-1001" + programFiles, &kWindows7, false},
        {"the system owns it", L"O:SY" + programFiles, &kWindows7, true},
        {"Windows 7's Program Files",
         L"O:" + kTrustedInstaller + L"D:PAI(A;;FA;;;" + kTrustedInstaller + L")(A;CIIO;GA;;;" + kTrustedInstaller +
             L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
             L"(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
         &kWindows7, true},
        // Power Users may change Windows XP's Windows folder: they hold the
        // system there already, and may change its Program Files too.
        {"Windows XP's Program Files", kWindowsXP, &kWindowsXP, true},
        {"Power Users where they may not change Windows", kWindowsXP, &kWindows7, false},
        {"Power Users without a Windows folder to tell", kWindowsXP, nullptr, false},
        {"a Wine prefix's folder", kWinePrefix, &kWinePrefix, true},
        {"a Wine prefix's folder on Windows 7", kWinePrefix, &kWindows7, false},
    };
    for (const auto& c : cases)
    {
        Descriptor descriptor(c.sddl);
        if (c.windows == nullptr)
        {
            EXPECT_EQ(c.onlySystem, OnlySystemMayChange(descriptor.Get(), nullptr)) << c.what;
            continue;
        }
        Descriptor windows(*c.windows);
        EXPECT_EQ(c.onlySystem, OnlySystemMayChange(descriptor.Get(), windows.Get())) << c.what;
    }
    EXPECT_FALSE(OnlySystemMayChange(nullptr, nullptr));
    // A NULL DACL, or none, lets everyone do everything. Made by hand: Wine
    // reads "D:NO_ACCESS_CONTROL" as an empty DACL, which lets no one.
    Descriptor windows(kWindows7);
    for (BOOL present : {TRUE, FALSE})
    {
        SECURITY_DESCRIPTOR open;
        ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorDacl(&open, present, nullptr, FALSE));
        EXPECT_FALSE(OnlySystemMayChange(&open, windows.Get())) << (present ? "NULL DACL" : "no DACL");
    }
}

// Real folders: the descriptor set through the platform is the one judged.
TEST(SystemFolderRights, RealFolders)
{
    TempFolder temp;
    const std::wstring folder = temp.Path() + L"install";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const struct
    {
        const wchar_t* dacl;
        bool onlySystem;
    } cases[] = {
        {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)", true},
        {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)", false},
        {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)", true},   // and back
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(SetFolderDacl(folder, c.dacl)) << testing::PrintToString(c.dacl);
        EXPECT_EQ(c.onlySystem, OnlySystemMayChangeFolder(folder.c_str())) << testing::PrintToString(c.dacl);
    }
    EXPECT_FALSE(OnlySystemMayChangeFolder((temp.Path() + L"no such folder").c_str()));
    EXPECT_FALSE(OnlySystemMayChangeFolder(temp.Write(L"a file", "").c_str())) << "a file";
}

// The prefix's own Program Files folder and Windows folder pass: the tests'
// installs go there.
TEST(SystemFolderRights, ThePrefixsFoldersPass)
{
    wchar_t windowsDir[MAX_PATH];
    ASSERT_GT(GetSystemWindowsDirectoryW(windowsDir, MAX_PATH), 0u);
    EXPECT_TRUE(OnlySystemMayChangeFolder(windowsDir));
    const std::wstring programFiles = SpecialFolderPath(CSIDL_PROGRAM_FILES);
    ASSERT_FALSE(programFiles.empty());
    EXPECT_TRUE(OnlySystemMayChangeFolder(programFiles.c_str())) << testing::PrintToString(programFiles);
}

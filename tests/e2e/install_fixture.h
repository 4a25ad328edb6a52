// The fixture of the end-to-end tests: the real setup.exe of a package in a
// fresh prefix, the outcome read back through the platform. The situation
// (prefix, reported Windows version, locale) is set by tests/wine/run.sh;
// these variables say what it must give:
//   E2E_PACKAGE      the package folder (C:\pkg)
//   E2E_INSTALL_DIR  the install folder the rule must choose
//   E2E_NT6          1 when Wine reports NT 6.x to setup.exe
//   E2E_WOW64        1 in a 64-bit prefix (setup runs under WOW64)
//   E2E_KEEP_STATE   1 when a test goes on from the state an earlier run
//                    left (a scenario of several runs in one prefix)
#pragma once

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/setup_ini_keys.h"
#include "engine/release/payload_lists.h"
#include "tests/support/setup_ini_text.h"
#include "tests/support/windows_side.h"

inline const wchar_t kAppTitle[] = L"Strandvue";
// The single-instance mutex of a running setup, in the global namespace.
inline const wchar_t kInstanceMutex[] = L"Global\\Strandvue";
inline const wchar_t kAppExe[] = L"DORiveZavuv.exe";
inline const wchar_t kServiceName[] = L"StrandvueMonitor";
inline const wchar_t kPersisted[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";

// Holds the guard name as a running setup of ours holds it: owned by the
// Administrators group, open to them and to the system only. Null when it
// cannot be made.
inline HANDLE HoldGuardAsSetup(const wchar_t* name)
{
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)", SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr))
        return nullptr;
    HANDLE mutex = CreateMutexW(&attributes, FALSE, name);
    LocalFree(attributes.lpSecurityDescriptor);
    return mutex;
}

// The first fault in how a setup log's text names the tagged folders beside
// the install folder (~up, ~ol, ~rm and eight hex digits): one named before
// the log explains them, or before a line says what it is (built in, made
// at, renamed or moved to, or found by a recovery). Empty when every one is
// introduced before it is used.
inline std::string TaggedFolderNamedUnexplained(const std::string& text)
{
    static const char* const kIntroductions[] = {
        "Building the new release in ", " made at ", " to ", "Removing what an ended run left: ",
        "Kept, not read: ", "Kept: ", "Left alone: ", "Cannot tell what an ended run left: the setup files of ",
    };
    const size_t explained = text.find("Setup works in folders beside the install folder");
    std::vector<std::string> seen;
    for (size_t at = text.find("\\~"); at != std::string::npos; at = text.find("\\~", at + 1))
    {
        const std::string tag = text.substr(at + 2, 2);
        std::string hex = text.substr(at + 4, 8);
        if ((tag != "up" && tag != "ol" && tag != "rm") || hex.size() != 8 ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            continue;
        const std::string name = text.substr(at + 1, 10);
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const std::string line = text.substr(lineStart, text.find('\r', at) - lineStart);
        if (explained == std::string::npos || explained > at)
            return name + " is named before the log explains the tagged folders: " + line;
        // The path that holds the name begins at its drive letter.
        const size_t drive = text.rfind(":\\", at);
        const std::string before = drive == std::string::npos || drive < lineStart + 1
                                       ? std::string()
                                       : text.substr(lineStart, drive - 1 - lineStart);
        const bool introduced = std::any_of(std::begin(kIntroductions), std::end(kIntroductions), [&](const char* phrase) {
            const std::string p = phrase;
            return before.size() >= p.size() && before.compare(before.size() - p.size(), p.size(), p) == 0;
        });
        if (!introduced)
            return name + " is named before a line says what it is: " + line;
    }
    return "";
}

class InstallFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        package = Env(L"E2E_PACKAGE");
        dir = Env(L"E2E_INSTALL_DIR");
        nt6 = Env(L"E2E_NT6") == L"1";
        wow64 = Env(L"E2E_WOW64") == L"1";
        keepState = Env(L"E2E_KEEP_STATE") == L"1";
        base = std::wstring(wow64 ? L"SOFTWARE\\Wow6432Node\\" : L"SOFTWARE\\") + L"Microsoft\\Windows\\CurrentVersion\\";
        ASSERT_FALSE(package.empty() || dir.empty()) << "run through tests/wine/run.sh";
        // The system's own Program Files folder: setup never makes it
        // (tests/wine/run.sh --program-files makes a German Windows's).
        ASSERT_TRUE(Exists(dir.substr(0, dir.rfind(L'\\')))) << "no Program Files folder for " << dir;
        if (!keepState)
            Clean();
    }

    void TearDown() override
    {
        if (!keepState)
            Clean();
    }

    // Back to a machine without the installation, the tests' work folder
    // gone too.
    void Clean()
    {
        CleanInstallation();
        RemoveTree(L"C:\\work");
    }

    // Back to a machine without the installation.
    void CleanInstallation()
    {
        EndProcesses(kAppExe);
        DeleteServiceIfPresent(kServiceName);
        EndProcesses(L"Zerbex.exe");
        RemoveTree(dir);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (base + L"Uninstall\\QRT50X").c_str(), KEY_WOW64_64KEY, 0);
        HKEY run = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (base + L"Run").c_str(), 0, KEY_WRITE | KEY_WOW64_64KEY, &run) == 0)
        {
            RegDeleteValueW(run, kAppTitle);
            RegCloseKey(run);
        }
        DeleteFileW(DesktopLink().c_str());
        RemoveTree(Group());
    }

    std::wstring DesktopLink() const
    {
        return SpecialFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\Strandvue.lnk";
    }
    std::wstring Group() const { return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + L"\\Strandvue"; }

    // Drive C: as other programs see it, but for the system folder, the
    // prefix's temporary files, the tests' work folder and skip.
    static std::map<std::wstring, DWORD> DriveC(std::vector<std::wstring> skip = {})
    {
        skip.insert(skip.end(), {L"C:\\windows", L"C:\\work"});
        for (const std::wstring& user : ListFolder(L"C:\\users"))
            skip.push_back(L"C:\\users\\" + user + L"\\Temp");
        return TreeSnapshot(L"C:", skip);
    }

    // A copy of the package that a test may change, as a package author
    // makes one from a build: its setup.exe is the build's, which carries no
    // record of the package and checks none (the package's own carries the
    // record of its release, which any change breaks). recorded keeps it.
    std::wstring CopyOfPackage(bool recorded = false)
    {
        CreateDirectoryW(L"C:\\work", nullptr);
        std::wstring copy = L"C:\\work\\pkg";
        EXPECT_TRUE(CopyTree(package, copy));
        if (!recorded)
            Unrecord(copy);
        return copy;
    }

    // packageDir's setup.exe becomes the build's, without a record.
    static void Unrecord(const std::wstring& packageDir)
    {
        EXPECT_TRUE(CopyFileW(HelperPath(L"unrecorded_setup.exe").c_str(), (packageDir + L"\\setup.exe").c_str(),
                              FALSE));
    }

    // Sets key in packageDir's setup.ini, as a package author edits it: the
    // rest stays as it is.
    static bool SetSetting(const std::wstring& packageDir, IniKey key, const std::wstring& value)
    {
        return WriteIniValue(packageDir + L"\\setup.ini", key, value);
    }

    // packageDir's setup.ini made anew for folderName, as a package author
    // saves it for any name: UTF-16 with its byte-order mark, the one
    // encoding every Windows reads as Unicode. The other keys hold their
    // defaults, which are the sample package's values.
    static bool WriteUnicodeSetupIni(const std::wstring& packageDir, const std::wstring& folderName)
    {
        std::wstring text = L"\xfeff";
        for (const wchar_t* section : {kCustomizedSettingSection, kStartupSection})
        {
            text += L"[" + std::wstring(section) + L"]\r\n";
            for (const SetupIniKey& key : kSetupIniKeys)
            {
                if (key.section == section)
                    text += std::wstring(key.name) + L"=" +
                            (key.id == IniKey::APPFolderName ? folderName : key.fallback) + L"\r\n";
            }
            text += L"\r\n";
        }
        return WriteBytes(packageDir + L"\\setup.ini",
                          std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
    }

    static long Setup(const std::wstring& packageDir, const std::wstring& args = L"s")
    {
        return RunAndWait(L"\"" + packageDir + L"\\setup.exe\" " + args);
    }

    // Every target of the installed layout with the source it comes from.
    std::vector<std::pair<std::wstring, std::wstring>> TargetLayout(const std::wstring& src) const
    {
        std::vector<std::pair<std::wstring, std::wstring>> files = {
            {dir + L"\\" + kAppExe, src + L"\\Application\\" + kAppExe},
            {dir + L"\\mingwm10.dll", src + L"\\Application\\mingwm10.dll"},
            {dir + L"\\setup.ini", src + L"\\setup.ini"},
            {dir + L"\\Uninstall\\setup.exe", src + L"\\setup.exe"},
            {dir + L"\\Uninstall\\setup.ini", src + L"\\setup.ini"},
        };
        for (const wchar_t* name : TranslationFiles)
            files.push_back({dir + L"\\Translations\\" + name, src + L"\\Application\\Translations\\" + name});
        for (const wchar_t* name : SetupLibraries)
            files.push_back({dir + L"\\Uninstall\\" + name, src + L"\\" + name});
        for (const wchar_t* name : ImageFiles)
            files.push_back({dir + L"\\" + name, src + L"\\Application\\" + name});
        if (nt6)
            files.push_back({dir + L"\\Zerbex.exe", src + L"\\Application\\Zerbex.exe"});
        return files;
    }

    void ExpectInstalled(const std::wstring& src)
    {
        for (const auto& file : TargetLayout(src))
            EXPECT_TRUE(SameBytes(file.first, file.second)) << file.first << " differs from " << file.second;
        EXPECT_EQ(nt6, Exists(dir + L"\\Zerbex.exe"));
        // Nothing but the layout (and the service tool's own log): no stray files or folders.
        auto names = ListFolder(dir);
        names.erase(std::remove(names.begin(), names.end(), L"Zerbex.log"), names.end());
        EXPECT_EQ(names.size(), nt6 ? 7u : 6u) << testing::PrintToString(names);
    }

    // The Programs-list entry, read back in the 64-bit view so that its
    // place under Wow6432Node shows; and the Run value outside NT 6.x.
    void ExpectRegistered()
    {
        const std::wstring key = base + L"Uninstall\\QRT50X";
        const std::vector<std::wstring> names = {L"DisplayIcon",  L"DisplayName",     L"DisplayVersion",
                                                 L"EstimatedSize", L"InstallDate",    L"InstallLocation",
                                                 L"NoModify",      L"NoRepair",        L"Publisher",
                                                 L"QuietUninstallString", L"UninstallString"};
        EXPECT_EQ(names, RegValueNames(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY)) << key;
        const struct { const wchar_t* name; std::wstring data; } values[] = {
            {L"UninstallString", L"\"" + dir + L"\\Uninstall\\setup.exe\" delpkg"},
            {L"QuietUninstallString", L"\"" + dir + L"\\Uninstall\\setup.exe\" delpkg quiet"},
            {L"DisplayName", L"Strandvue"},
            {L"DisplayIcon", dir + L"\\Uninstall\\setup.exe"},
            {L"Publisher", L"Calverin"},
            {L"DisplayVersion", L"1.00.00"},
            {L"InstallLocation", dir},
        };
        for (const auto& v : values)
        {
            std::wstring data;
            EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, v.name, data, KEY_WOW64_64KEY)) << v.name;
            EXPECT_EQ(v.data, data) << v.name;
        }
        // Today's local date, or yesterday's when the install ran before midnight.
        std::wstring date;
        EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, L"InstallDate", date, KEY_WOW64_64KEY));
        EXPECT_TRUE(date == LocalDate(0) || date == LocalDate(1)) << "InstallDate " << date << ", today "
                                                                  << LocalDate(0);
        for (const wchar_t* flag : {L"NoModify", L"NoRepair"})
        {
            DWORD value = 0;
            EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, key, flag, value, KEY_WOW64_64KEY)) << flag;
            EXPECT_EQ(1u, value) << flag;
        }
        // The size the Programs list shows, against the folder's real one.
        DWORD kb = 0;
        EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, key, L"EstimatedSize", kb, KEY_WOW64_64KEY));
        const double real = static_cast<double>(FolderBytes(dir)) / 1024;
        EXPECT_GT(real, 100.0) << "the install folder is nearly empty";
        EXPECT_NEAR(real, static_cast<double>(kb), real * 0.03) << "EstimatedSize " << kb << " KB";
        if (wow64)
        {
            EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE,
                                      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QRT50X",
                                      KEY_WOW64_64KEY))
                << "a 32-bit program's entry belongs under Wow6432Node";
        }
        std::wstring run;
        bool haveRun = ReadRegString(HKEY_LOCAL_MACHINE, base + L"Run", kAppTitle, run, KEY_WOW64_64KEY);
        EXPECT_EQ(!nt6, haveRun);
        if (haveRun)
        {
            EXPECT_EQ(L"\"" + dir + L"\\" + kAppExe + L"\" min", run);
        }
    }

    void ExpectShortcuts()
    {
        std::wstring target, args;
        EXPECT_TRUE(ReadShortcut(DesktopLink(), target, args)) << DesktopLink();
        EXPECT_EQ(dir + L"\\" + kAppExe, target);
        EXPECT_EQ(L"", args);
        EXPECT_EQ((std::vector<std::wstring>{L"Strandvue.lnk", L"Uninstall.lnk"}), ListFolder(Group()));
        EXPECT_TRUE(ReadShortcut(Group() + L"\\Strandvue.lnk", target, args));
        EXPECT_EQ(dir + L"\\" + kAppExe, target);
        EXPECT_EQ(L"", args);
        EXPECT_TRUE(ReadShortcut(Group() + L"\\Uninstall.lnk", target, args));
        EXPECT_EQ(dir + L"\\Uninstall\\setup.exe", target);
        EXPECT_EQ(L"delpkg", args);
    }

    // NT 6.x: the tool's service runs; elsewhere there is none.
    void ExpectService()
    {
        DWORD state = 0;
        for (int i = 0; i < 100 && (state = ServiceState(kServiceName)) != SERVICE_RUNNING && nt6; ++i)
            Sleep(100);
        EXPECT_EQ(nt6 ? SERVICE_RUNNING : 0u, state);
    }

    // The switches the service tool was run with, and the milliseconds of the day of each run.
    std::vector<std::pair<std::wstring, long>> ToolRuns()
    {
        std::vector<std::pair<std::wstring, long>> runs;
        std::string log;
        ReadBytes(dir + L"\\Zerbex.log", log);
        size_t at = 0;
        for (size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        {
            char sw[8] = "";
            unsigned h = 0, m = 0, sec = 0, ms = 0;
            if (sscanf(log.substr(at, end - at).c_str(), "%7s %u:%u:%u.%u", sw, &h, &m, &sec, &ms) == 5)
                runs.push_back({std::wstring(sw, sw + strlen(sw)), ((h * 60 + m) * 60 + sec) * 1000L + ms});
        }
        return runs;
    }

    // The current folder of each run of the service tool, in order.
    std::vector<std::wstring> ToolRunFolders()
    {
        std::vector<std::wstring> folders;
        std::string log;
        ReadBytes(dir + L"\\Zerbex.log", log);
        size_t at = 0;
        for (size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        {
            // "<switch> <time> <folder>": the folder is the rest of the line.
            std::string line = log.substr(at, end - at);
            size_t second = line.find(' ', line.find(' ') + 1);
            std::string utf8 = second != std::string::npos ? line.substr(second + 1) : "";
            wchar_t folder[MAX_PATH] = L"";
            MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, folder, MAX_PATH);
            folders.push_back(folder);
        }
        return folders;
    }

    // Bytes of the files below folder, links not followed.
    static unsigned long long FolderBytes(const std::wstring& folder)
    {
        unsigned long long total = 0;
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        do
        {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                total += FolderBytes(folder + L"\\" + name);
            else
                total += (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        return total;
    }

    // yyyymmdd of the local date daysAgo days before now.
    static std::wstring LocalDate(int daysAgo)
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t = {{now.dwLowDateTime, now.dwHighDateTime}};
        t.QuadPart -= static_cast<ULONGLONG>(daysAgo) * 24 * 3600 * 10000000ULL;
        FILETIME utc = {t.LowPart, t.HighPart}, local;
        SYSTEMTIME st;
        FileTimeToLocalFileTime(&utc, &local);
        FileTimeToSystemTime(&local, &st);
        wchar_t text[16];
        swprintf(text, 16, L"%04u%02u%02u", st.wYear, st.wMonth, st.wDay);
        return text;
    }

    std::wstring package;
    std::wstring dir;
    std::wstring base;   // the registry path of our entries
    bool nt6 = false;
    bool wow64 = false;
    bool keepState = false;
};

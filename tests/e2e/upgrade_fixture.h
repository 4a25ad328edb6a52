// The fixture of the upgrade and recovery tests: release 1.0 (the package)
// and release 2.0 made from a copy of it, and what runs leave beside the
// install folder.
#pragma once

#include <windows.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/install_fixture.h"

class Upgrade : public InstallFixture
{
protected:
    void SetUp() override
    {
        InstallFixture::SetUp();
        if (HasFatalFailure())
            return;
        next = keepState ? kKeptNextRelease : CopyOfPackage();
        if (!keepState)
            MakeNextRelease(next);
    }

    // Release 2.0 from a copy of 1.0's package at folder: other program and
    // translation bytes, another version, and one image fewer than 1.0 had.
    void MakeNextRelease(const std::wstring& folder)
    {
        Unrecord(folder);
        ASSERT_TRUE(SetSetting(folder, IniKey::Version, L"2.00.00"));
        for (const std::wstring& file : {folder + L"\\Application\\" + kAppExe,
                                         folder + L"\\Application\\Translations\\" + TranslationFiles[1]})
        {
            std::string bytes;
            ASSERT_TRUE(ReadBytes(file, bytes));
            ASSERT_TRUE(WriteBytes(file, bytes + "release 2.0"));
        }
        ASSERT_TRUE(DeleteFileW((folder + L"\\Application\\" + ImageFiles[0]).c_str()));
    }

    // Where a scenario of several runs keeps release 2.0's package.
    static constexpr const wchar_t* kKeptNextRelease = L"C:\\next";

    // The install folder holds exactly the release of src, and the entry
    // names its version.
    void ExpectRelease(const std::wstring& src)
    {
        for (const auto& file : TargetLayout(src))
        {
            bool inPackage = Exists(file.second);
            EXPECT_EQ(inPackage, Exists(file.first)) << file.first;
            if (inPackage)
            {
                EXPECT_TRUE(SameBytes(file.first, file.second)) << file.first << " differs from " << file.second;
            }
        }
        std::wstring version, expected;
        ReadRegString(HKEY_LOCAL_MACHINE, base + L"Uninstall\\QRT50X", L"DisplayVersion", version, KEY_WOW64_64KEY);
        EXPECT_EQ(ReadIniValue(src + L"\\setup.ini", IniKey::Version), version)
            << "the entry names the release in the folder";
    }

    // Whether the install folder holds the whole release of src.
    bool HoldsRelease(const std::wstring& src)
    {
        for (const auto& file : TargetLayout(src))
        {
            if (Exists(file.second) != Exists(file.first) || (Exists(file.second) && !SameBytes(file.first, file.second)))
                return false;
        }
        return true;
    }

    // What runs have left beside the install folder ("~rm...", "~up...",
    // "~ol...").
    std::vector<std::wstring> Leftovers()
    {
        std::vector<std::wstring> found;
        const std::wstring parent = dir.substr(0, dir.rfind(L'\\'));
        for (const std::wstring& name : ListFolder(parent))
        {
            if (name.size() == 11 && name[0] == L'~')
                found.push_back(name);
        }
        return found;
    }

    // The folder beside the install folder named name ("~ol0badc0df").
    std::wstring Beside(const std::wstring& name) const { return dir.substr(0, dir.rfind(L'\\')) + L"\\" + name; }

    // Lays the release of src out in folder as an install does, by hand:
    // whole, or cut (without its mark, Uninstall\setup.exe).
    void BuildRelease(const std::wstring& folder, const std::wstring& src, bool whole)
    {
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const auto& file : TargetLayout(src))
        {
            const std::wstring to = folder + file.first.substr(dir.size());
            if (!Exists(file.second) || (!whole && to == folder + L"\\Uninstall\\setup.exe"))
                continue;
            for (size_t at = folder.size() + 1; (at = to.find(L'\\', at)) != std::wstring::npos; ++at)
                CreateDirectoryW(to.substr(0, at).c_str(), nullptr);
            ASSERT_TRUE(CopyFileW(file.second.c_str(), to.c_str(), FALSE)) << to;
        }
    }

    // What the swap's first step does to the installed release: its service
    // stopped and removed (NT 6.x), then moved aside to name.
    void MoveInstalledAside(const std::wstring& name)
    {
        if (nt6)
        {
            const std::wstring tool = L"\"" + dir + L"\\Zerbex.exe\" ";
            RunAndWait(tool + L"-k");
            RunAndWait(tool + L"-u");
        }
        ASSERT_TRUE(MoveFileExW(dir.c_str(), Beside(name).c_str(), 0)) << GetLastError();
    }

    std::wstring next;   // release 2.0's package
};

// Starts setup with args and ends it hard after ms milliseconds (or lets it
// finish first). Returns its exit code, or -2 when it was ended.
inline long RunAndEndAfter(const std::wstring& packageDir, const std::wstring& args, DWORD ms)
{
    std::wstring line = L"\"" + packageDir + L"\\setup.exe\" " + args;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    long result = -2;
    if (WaitForSingleObject(process.hProcess, ms) == WAIT_OBJECT_0)
    {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result = static_cast<long>(code);
    }
    else
    {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 30000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

// The volume and index of the file at path: the same for the same file,
// wherever it is renamed to on its volume; 0 when it cannot be read.
inline unsigned long long FileId(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    bool read = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return read ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) ^
                      (static_cast<unsigned long long>(info.dwVolumeSerialNumber) << 48)
                : 0;
}

// Prints the setup log at path when the test has failed by the end of the
// scope: what setup did is then in the test's output.
class ShowLogOnFailure
{
public:
    explicit ShowLogOnFailure(std::wstring path) : path_(std::move(path)) {}
    ~ShowLogOnFailure()
    {
        std::string bytes;
        if (testing::Test::HasFailure() && ReadBytes(path_, bytes))
            std::cout << "--- setup log ---\n" << bytes << "--- end of the setup log ---" << std::endl;
    }

private:
    std::wstring path_;
};


// The second floor of the benchmark: the bare copy of the first floor plus
// the least an installer of this payload must also leave behind, through the
// same platform calls setup uses: the Programs-list values, the Run
// value (the benchmark runs as Windows XP) and the three shortcuts. No
// configuration file, no checks, no service, no pauses.
//
// usage: floor_registered.exe SOURCE_DIR INSTALL_DIR APP_EXE
// The names and texts are those of the benchmark payload's setup.ini.
// Exit code 0 when everything is in place, 1 otherwise.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "bench/floor/bare_copy.h"

namespace {

const wchar_t kAppName[] = L"Strandvue";
const wchar_t kFolderName[] = L"QRT50X";
const wchar_t kPublisher[] = L"Calverin";
const wchar_t kVersion[] = L"1.00.00";

bool SetString(HKEY key, const wchar_t* name, const std::wstring& data)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const wchar_t* name, DWORD data)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) ==
           ERROR_SUCCESS;
}

// Kilobytes of the files below folder, as the Programs list shows a size.
unsigned long long Bytes(const std::wstring& folder)
{
    unsigned long long total = 0;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        total += (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                     ? Bytes(folder + L"\\" + name)
                     : (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return total;
}

std::wstring Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return std::to_wstring(now.wYear * 10000 + now.wMonth * 100 + now.wDay);
}

// A 32-bit program's keys go below Wow6432Node on 64-bit Windows by the
// platform's own redirection.
bool Register(const std::wstring& dir, const std::wstring& exe)
{
    const std::wstring base = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
    const std::wstring uninstaller = dir + L"\\Uninstall\\setup.exe";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (base + L"Uninstall\\" + kFolderName).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = SetString(key, L"UninstallString", L"\"" + uninstaller + L"\" delpkg") &&
              SetString(key, L"DisplayName", kAppName) && SetString(key, L"DisplayIcon", uninstaller) &&
              SetString(key, L"Publisher", kPublisher) && SetString(key, L"DisplayVersion", kVersion) &&
              SetString(key, L"QuietUninstallString", L"\"" + uninstaller + L"\" delpkg quiet") &&
              SetString(key, L"InstallLocation", dir) && SetString(key, L"InstallDate", Today()) &&
              SetDword(key, L"EstimatedSize", static_cast<DWORD>((Bytes(dir) + 1023) / 1024)) &&
              SetDword(key, L"NoModify", 1) && SetDword(key, L"NoRepair", 1) && RegFlushKey(key) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (base + L"Run").c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return false;
    ok &= SetString(key, kAppName, L"\"" + dir + L"\\" + exe + L"\" min");
    RegCloseKey(key);
    return ok;
}

bool Link(const std::wstring& path, const std::wstring& target, const wchar_t* arguments)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(link->SetPath(target.c_str())) &&
              (arguments == nullptr || SUCCEEDED(link->SetArguments(arguments))) &&
              SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file != nullptr)
        file->Release();
    link->Release();
    return ok;
}

bool Shortcuts(const std::wstring& dir, const std::wstring& exe)
{
    wchar_t desktop[MAX_PATH] = L"";
    wchar_t programs[MAX_PATH] = L"";
    if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE) ||
        !SHGetSpecialFolderPathW(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE))
        return false;
    const std::wstring group = std::wstring(programs) + L"\\" + kAppName;
    const std::wstring app = dir + L"\\" + exe;
    bool ok = SUCCEEDED(CoInitialize(nullptr));
    ok = ok && Link(std::wstring(desktop) + L"\\" + kAppName + L".lnk", app, nullptr) &&
         (CreateDirectoryW(group.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
         Link(group + L"\\" + kAppName + L".lnk", app, nullptr) &&
         Link(group + L"\\Uninstall.lnk", dir + L"\\Uninstall\\setup.exe", L"delpkg");
    CoUninitialize();
    return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    const std::wstring dir = argv[2];
    const std::wstring exe = argv[3];
    bool ok = CopyBare(argv[1], dir, exe);
    ok &= Register(dir, exe);
    ok &= Shortcuts(dir, exe);
    return ok ? 0 : 1;
}

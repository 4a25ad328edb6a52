#include "bench/floor/bare_copy.h"

#include <windows.h>

#include "engine/release/payload_lists.h"

namespace {

bool Copy(const std::wstring& from, const std::wstring& to)
{
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool MakeFolder(const std::wstring& folder)
{
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

bool CopyBare(std::wstring src, const std::wstring& dir, const std::wstring& exe)
{
    if (!src.empty() && src.back() != L'\\')
        src += L'\\';
    bool ok = MakeFolder(dir) && MakeFolder(dir + L"\\Uninstall") && MakeFolder(dir + L"\\Translations") &&
              MakeFolder(dir + L"\\Images");
    ok &= Copy(src + L"setup.exe", dir + L"\\Uninstall\\setup.exe");
    ok &= Copy(src + L"setup.ini", dir + L"\\Uninstall\\setup.ini");
    for (const wchar_t* name : TranslationFiles)
        ok &= Copy(src + L"Application\\Translations\\" + name, dir + L"\\Translations\\" + name);
    for (const wchar_t* name : SetupLibraries)
        ok &= Copy(src + name, dir + L"\\Uninstall\\" + name);
    ok &= Copy(src + L"setup.ini", dir + L"\\setup.ini");
    ok &= Copy(src + L"Application\\mingwm10.dll", dir + L"\\mingwm10.dll");
    ok &= Copy(src + L"Application\\" + exe, dir + L"\\" + exe);
    for (const wchar_t* name : ImageFiles)
        ok &= Copy(src + L"Application\\" + name, dir + L"\\" + name);
    return ok;
}

// The floor of the benchmark: creates the install folders and copies the
// payload's files into the installed layout with CopyFileW, and nothing else
// (no configuration file read, no registry, no shortcuts). No installer of
// this payload can be faster than this.
//
// usage: floor.exe SOURCE_DIR INSTALL_DIR APP_EXE
// Exit code 0 when every folder and file is in place, 1 otherwise.
#include <windows.h>

#include <string>

#include "engine/payload_lists.h"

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

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    std::wstring src = argv[1];
    if (!src.empty() && src.back() != L'\\')
        src += L'\\';
    const std::wstring dir = argv[2];
    const std::wstring exe = argv[3];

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
    return ok ? 0 : 1;
}

// Loading a system library by its full system path.
#include "app/library_search.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer starts empty, so a failed GetSystemDirectoryW call yields an empty string instead of
// uninitialised text.
std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

std::wstring ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

}  // namespace

TEST(LoadSystemLibrary, LoadsFromTheSystemFolder)
{
    for (const wchar_t* name : {L"version.dll", L"comctl32.dll", L"uxtheme.dll"})
    {
        HMODULE library = LoadSystemLibrary(name);
        ASSERT_NE(nullptr, library) << name;
        // lstrcmpiW ignores letter case, so the check passes however the platform capitalises the
        // system folder in the loaded module's path.
        EXPECT_EQ(0, lstrcmpiW((SystemFolder() + L"\\" + name).c_str(), ModulePath(library).c_str()))
            << ModulePath(library);
        FreeLibrary(library);
    }
}

TEST(LoadSystemLibrary, RefusesAnythingButAPlainName)
{
    // Each of these would name a file outside the system folder, or none.
    const std::wstring outside = SystemFolder() + L"\\..\\version.dll";
    const wchar_t* names[] = {L"", L"..\\version.dll", L"C:\\windows\\system32\\version.dll", L"C:version.dll",
                              L"sub/version.dll", outside.c_str(), L"no such library.dll"};
    for (const wchar_t* name : names)
    {
        EXPECT_EQ(nullptr, LoadSystemLibrary(name)) << name;
    }
    // A name of MAX_PATH letters is refused as well: joined to the system folder and a backslash,
    // the full path could not fit in MAX_PATH.
    const std::wstring tooLong(MAX_PATH, L'a');
    EXPECT_EQ(nullptr, LoadSystemLibrary(tooLong.c_str()));
}

// The version resource of setup.exe and of each language library, read from
// the built files as the system's file properties read it: one resource in
// the file's language, a string block for that language and UTF-16, and the
// setup program's own version in the fixed part and in the strings.
#include "res/version.h"
#include "tests/resources/libraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct VersionedFile
{
    const wchar_t* name;          // as built, and as the resource names it
    LANGID language;
    DWORD fileType;
    const wchar_t* description;
};

std::ostream& operator<<(std::ostream& out, const VersionedFile& f)
{
    return out << ::testing::PrintToString(std::wstring(f.name));
}

const VersionedFile kFiles[] = {
    {L"setup.exe", 0x0409, VFT_APP, L"Strandvue Setup"},
    {L"setupENU.dll", 0x0409, VFT_DLL, L"Strandvue Setup texts (English)"},
    {L"setupCHT.dll", 0x0404, VFT_DLL, L"Strandvue Setup texts (Traditional Chinese)"},
    {L"setupCHS.dll", 0x0804, VFT_DLL, L"Strandvue Setup texts (Simplified Chinese)"},
    {L"setupJPN.dll", 0x0411, VFT_DLL, L"Strandvue Setup texts (Japanese)"},
    {L"setupDEU.dll", 0x0407, VFT_DLL, L"Strandvue Setup texts (German)"},
    {L"setupKOR.dll", 0x0412, VFT_DLL, L"Strandvue Setup texts (Korean)"},
    {L"setupFRA.dll", 0x040C, VFT_DLL, L"Strandvue Setup texts (French)"},
};

std::wstring Widen(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

std::wstring BuiltFile(const VersionedFile& file)
{
    if (std::wstring(file.name) == L"setup.exe")
        return SetupProgramFile();
    return Env(L"TEST_LANGUAGE_DIR") + L"\\" + file.name;
}

class VersionResource : public ::testing::TestWithParam<VersionedFile>
{
protected:
    void SetUp() override
    {
        path = BuiltFile(GetParam());
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(0u, size) << path << ": no version resource, error " << GetLastError();
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data())) << path;
    }

    // A string of the block for language and code page, or "<missing>".
    std::wstring Text(WORD language, WORD codePage, const wchar_t* name)
    {
        wchar_t query[64];
        swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", language, codePage, name);
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data.data(), query, &value, &length) || value == nullptr)
            return L"<missing>";
        return static_cast<const wchar_t*>(value);
    }

    std::wstring path;
    std::vector<BYTE> data;
};

TEST_P(VersionResource, IsOneResourceInTheFilesLanguage)
{
    LoadedModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_NE(nullptr, module.Get()) << path;
    std::vector<LANGID> languages;
    EnumResourceLanguagesW(module.Get(), RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ(std::vector<LANGID>{GetParam().language}, languages);

    // The translation table names that language and UTF-16, and nothing else.
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(4u, length);
    const WORD* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(GetParam().language, translation[0]);
    EXPECT_EQ(SETUP_VERSION_CODEPAGE, translation[1]);
}

TEST_P(VersionResource, CarriesTheSetupProgramsVersion)
{
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
    const DWORD ms = MAKELONG(SETUP_VERSION_MINOR, SETUP_VERSION_MAJOR);
    const DWORD ls = MAKELONG(SETUP_VERSION_BUILD, SETUP_VERSION_PATCH);
    EXPECT_EQ(ms, fixed->dwFileVersionMS);
    EXPECT_EQ(ls, fixed->dwFileVersionLS);
    EXPECT_EQ(ms, fixed->dwProductVersionMS);
    EXPECT_EQ(ls, fixed->dwProductVersionLS);
    EXPECT_EQ(GetParam().fileType, fixed->dwFileType);
    EXPECT_EQ(0u, fixed->dwFileFlags) << "a release build: no debug, pre-release or patched flag";

    // The text form says the same numbers.
    wchar_t numbers[32];
    swprintf(numbers, 32, L"%d.%d.%d.%d", SETUP_VERSION_MAJOR, SETUP_VERSION_MINOR, SETUP_VERSION_PATCH,
             SETUP_VERSION_BUILD);
    EXPECT_EQ(numbers, Widen(SETUP_VERSION_TEXT));
}

TEST_P(VersionResource, NamesTheFileAndTheProduct)
{
    const WORD language = GetParam().language;
    const struct { const wchar_t* name; std::wstring expected; } strings[] = {
        {L"FileDescription", GetParam().description},
        {L"ProductName", Widen(SETUP_PRODUCT_NAME)},
        {L"CompanyName", Widen(SETUP_COMPANY_NAME)},
        {L"LegalCopyright", Widen(SETUP_COPYRIGHT)},
        {L"FileVersion", Widen(SETUP_VERSION_TEXT)},
        {L"ProductVersion", Widen(SETUP_VERSION_TEXT)},
        {L"OriginalFilename", GetParam().name},
        {L"InternalName", GetParam().name},
    };
    for (const auto& s : strings)
        EXPECT_EQ(s.expected, Text(language, SETUP_VERSION_CODEPAGE, s.name)) << s.name;

    // The name the resource gives is the name the file is built and shipped under.
    EXPECT_EQ(GetParam().name, path.substr(path.find_last_of(L"\\/") + 1));
    // The strings are kept under the file's language only.
    EXPECT_EQ(L"<missing>", Text(language == 0x0409 ? 0x0407 : 0x0409, SETUP_VERSION_CODEPAGE, L"ProductName"));
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionResource, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<VersionedFile>& info) {
                             std::wstring name = info.param.name;
                             std::string out;
                             for (wchar_t c : name)
                                 out += (c == L'.') ? '_' : static_cast<char>(c);
                             return out;
                         });

}  // namespace

// Which language library the wizard gets, in real locales: each case lays
// out copies of the built libraries (or a file that is no library) beside a
// program path and asks LoadLanguageLibrary, as start-up does. A group of
// cases runs in the locale its name gives (see tests/CMakeLists.txt); the
// group checks that the process really has those languages before it trusts
// any outcome.
#include "app/language_library.h"
#include "res/resource.h"
#include "tests/resources/libraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr LANGID kGerman = 0x0407;
constexpr LANGID kItalian = 0x0410;
constexpr LANGID kTraditionalChinese = 0x0404;

// A file of the case folder: a copy of the built library of a language, or,
// with no language, a file that exists but is no library.
struct PlacedFile
{
    const wchar_t* name;
    const wchar_t* copyOf;
};

struct ChoiceCase
{
    const char* name;
    LANGID userUiLanguage;      // what the locale of the group gives
    LANGID systemUiLanguage;
    const wchar_t* program;     // below the case folder, as start-up passes it
    std::vector<PlacedFile> files;
    const wchar_t* expected;    // the language whose library must load; null: none
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c)
{
    return out << c.name;
}

void Place(const std::wstring& folder, const PlacedFile& file)
{
    std::wstring path = folder + file.name;
    size_t slash = path.rfind(L'\\');
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    if (file.copyOf != nullptr)
        ASSERT_TRUE(CopyFileW(LanguageLibraryFile(file.copyOf).c_str(), path.c_str(), FALSE))
            << "copy of " << LanguageLibraryFile(file.copyOf).c_str() << " error " << GetLastError();
    else
        ASSERT_TRUE(WriteBytes(path, "MZ but not a library at all\r\n"));
}

LANGID UiLanguage(const char* function)
{
    using LanguageFn = LANGID(WINAPI*)();
    auto get = reinterpret_cast<LanguageFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), function)));
    return get != nullptr ? get() : 0;
}

// Names which library a handle is: its first text and its table's language.
std::wstring Describe(HINSTANCE library)
{
    if (library == nullptr)
        return L"(none)";
    std::vector<LANGID> languages = StringTableLanguages(library, IDS_FIRST);
    wchar_t language[16] = L"?";
    if (!languages.empty())
        wsprintfW(language, L"%04X", languages[0]);
    return LoadText(library, IDS_FIRST) + L" [" + language + L"]";
}

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(LanguageChoice, LoadsTheExpectedLibrary)
{
    const ChoiceCase& c = GetParam();
    ASSERT_EQ(c.userUiLanguage, UiLanguage("GetUserDefaultUILanguage")) << "the test runs in the wrong locale";
    ASSERT_EQ(c.systemUiLanguage, UiLanguage("GetSystemDefaultUILanguage")) << "the test runs in the wrong locale";

    TempFolder folder;
    // The temporary folder's letters are lower-cased like the whole path at
    // start-up; the file system ignores case, so it names the same folder.
    std::wstring base = LowerAscii(folder.Path());
    for (const PlacedFile& file : c.files)
        ASSERT_NO_FATAL_FAILURE(Place(base, file));

    std::wstring program = base + c.program;
    LoadedModule chosen(LoadLanguageLibrary(program.c_str()));
    if (c.expected == nullptr)
    {
        EXPECT_EQ(nullptr, chosen.Get()) << "loaded " << Describe(chosen.Get()).c_str();
        return;
    }
    ASSERT_NE(nullptr, chosen.Get()) << "nothing loaded for " << program.c_str();
    LoadedModule reference(LoadLibraryAsData(LanguageLibraryFile(c.expected).c_str()));
    ASSERT_NE(nullptr, reference.Get());
    EXPECT_EQ(Describe(reference.Get()), Describe(chosen.Get()));
}

std::string CaseName(const ::testing::TestParamInfo<ChoiceCase>& info)
{
    return info.param.name;
}

const wchar_t* const kBroken = nullptr;

// All four sources give German.
const ChoiceCase kGermanCases[] = {
    {"UserLanguage", kGerman, kGerman, L"setup.exe",
     {{L"setupDEU.dll", L"DEU"}, {L"setupENU.dll", L"ENU"}}, L"DEU"},
    {"EnglishWhenTheUserLanguageIsMissing", kGerman, kGerman, L"setup.exe",
     {{L"setupENU.dll", L"ENU"}, {L"setupFRA.dll", L"FRA"}}, L"ENU"},
    // An existing library that does not load is not replaced by English;
    // every later source asks for German again.
    {"BrokenLibraryIsNotReplacedByEnglish", kGerman, kGerman, L"setup.exe",
     {{L"setupDEU.dll", kBroken}, {L"setupENU.dll", L"ENU"}}, nullptr},
    {"NoLibraryAtAll", kGerman, kGerman, L"setup.exe", {}, nullptr},
    {"NoLibraryAtAllButOtherLanguages", kGerman, kGerman, L"setup.exe",
     {{L"setupFRA.dll", L"FRA"}, {L"setupJPN.dll", L"JPN"}}, nullptr},
    // Started as INSTALL.EXE: start-up lower-cases the path, the names come
    // from the program's own name, and the file system ignores their case.
    {"NamesFollowTheProgramName", kGerman, kGerman, L"install.exe",
     {{L"INSTALLDEU.DLL", L"DEU"}, {L"setupENU.dll", L"ENU"}}, L"DEU"},
    {"ExtensionIsSearchedInTheLowerCasedPath", kGerman, kGerman, L"SETUP.EXE",
     {{L"setupDEU.dll", L"DEU"}, {L"setupENU.dll", L"ENU"}}, nullptr},
    // The stem is the program's own name: a folder named like a program
    // ("Foo.exe Tools") is no part of the extension.
    {"FolderNamedLikeAProgram", kGerman, kGerman, L"a.exe\\setup.exe",
     {{L"a.exe\\setupDEU.dll", L"DEU"}, {L"a.exe\\setupENU.dll", L"ENU"}}, L"DEU"},
    {"FolderNamedLikeAProgramWithBlanks", kGerman, kGerman, L"foo.exe tools\\setup.exe",
     {{L"foo.exe tools\\setupENU.dll", L"ENU"}}, L"ENU"},
    {"StemIsNotCutAtTheFolderExtension", kGerman, kGerman, L"a.exe\\setup.exe",
     {{L"aDEU.DLL", L"DEU"}}, nullptr},
    {"ProgramWithoutExeExtension", kGerman, kGerman, L"setup.com",
     {{L"setupDEU.dll", L"DEU"}, {L"setupENU.dll", L"ENU"}, {L"setup.comDEU.DLL", L"DEU"}}, nullptr},
};

// All four sources give Italian, for which there is no library.
const ChoiceCase kItalianCases[] = {
    {"EnglishFallback", kItalian, kItalian, L"setup.exe",
     {{L"setupDEU.dll", L"DEU"}, {L"setupENU.dll", L"ENU"}}, L"ENU"},
    {"NoEnglishNoItalian", kItalian, kItalian, L"setup.exe",
     {{L"setupDEU.dll", L"DEU"}, {L"setupCHT.dll", L"CHT"}}, nullptr},
};

// The user's languages are Italian, the system's German.
const ChoiceCase kItalianOnGermanCases[] = {
    // English at the first source: the German system language is never tried.
    {"EnglishAtTheFirstSource", kItalian, kGerman, L"setup.exe",
     {{L"setupDEU.dll", L"DEU"}, {L"setupENU.dll", L"ENU"}}, L"ENU"},
    {"SystemLanguageAtTheSecondSource", kItalian, kGerman, L"setup.exe",
     {{L"setupDEU.dll", L"DEU"}}, L"DEU"},
    {"BrokenEnglishMovesToTheNextSource", kItalian, kGerman, L"setup.exe",
     {{L"setupENU.dll", kBroken}, {L"setupDEU.dll", L"DEU"}}, L"DEU"},
};

const ChoiceCase kTraditionalChineseCases[] = {
    {"ProgramsOwnLanguage", kTraditionalChinese, kTraditionalChinese, L"setup.exe",
     {{L"setupCHS.dll", L"CHS"}, {L"setupCHT.dll", L"CHT"}, {L"setupENU.dll", L"ENU"}}, L"CHT"},
};

INSTANTIATE_TEST_SUITE_P(German, LanguageChoice, ::testing::ValuesIn(kGermanCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Italian, LanguageChoice, ::testing::ValuesIn(kItalianCases), CaseName);
INSTANTIATE_TEST_SUITE_P(ItalianOnGerman, LanguageChoice, ::testing::ValuesIn(kItalianOnGermanCases), CaseName);
INSTANTIATE_TEST_SUITE_P(TraditionalChinese, LanguageChoice, ::testing::ValuesIn(kTraditionalChineseCases),
                         CaseName);

// ---------------------------------------------------------------- one language

TEST(LanguageLoad, OneLanguageWithTheEnglishFallback)
{
    struct Row
    {
        LANGID language;
        std::vector<const wchar_t*> present;
        const wchar_t* expected;
    };
    const Row rows[] = {
        {0x0411, {L"JPN", L"ENU"}, L"JPN"},
        {0x0411, {L"ENU"}, L"ENU"},
        {0x0412, {L"KOR"}, L"KOR"},
        {0x0804, {L"CHT", L"CHS"}, L"CHS"},
        // No locale data for the language: no name at all, not even English.
        {0x1234, {L"ENU"}, nullptr},
        {0x0409, {L"DEU"}, nullptr},
    };
    for (const Row& row : rows)
    {
        TempFolder folder;
        std::wstring base = LowerAscii(folder.Path());
        for (const wchar_t* language : row.present)
            ASSERT_TRUE(CopyFileW(LanguageLibraryFile(language).c_str(),
                                  (base + L"setup" + language + L".dll").c_str(), FALSE));
        LoadedModule chosen(TryLanguageLibrary((base + L"setup.exe").c_str(), row.language));
        if (row.expected == nullptr)
        {
            EXPECT_EQ(nullptr, chosen.Get()) << std::hex << row.language << " loaded " << Describe(chosen.Get()).c_str();
            continue;
        }
        LoadedModule reference(LoadLibraryAsData(LanguageLibraryFile(row.expected).c_str()));
        EXPECT_EQ(Describe(reference.Get()), Describe(chosen.Get())) << std::hex << row.language;
    }
}

// A library's entry point would run with the installer's rights; loaded as
// data it never runs.
TEST(LanguageLoad, PlantedLibraryRunsNoCode)
{
    const wchar_t kTrace[] = L"PLANTED_LIBRARY_RAN";
    TempFolder folder;
    std::wstring base = LowerAscii(folder.Path());
    std::wstring planted = Env(L"TEST_HELPER_DIR") + L"\\planted_library.dll";
    ASSERT_TRUE(CopyFileW(planted.c_str(), (base + L"setupDEU.dll").c_str(), FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileW(planted.c_str(), (base + L"control.dll").c_str(), FALSE)) << GetLastError();

    SetEnvironmentVariableW(kTrace, nullptr);
    {
        LoadedModule chosen(TryLanguageLibrary((base + L"setup.exe").c_str(), kGerman));
        EXPECT_NE(nullptr, chosen.Get()) << "a valid library loads as data";
        EXPECT_EQ(L"", Env(kTrace)) << "its entry point ran";
    }
    // The trace does show when the library is loaded to run.
    {
        LoadedModule control(LoadLibraryW((base + L"control.dll").c_str()));
        ASSERT_NE(nullptr, control.Get());
        EXPECT_EQ(L"1", Env(kTrace));
    }
}

std::vector<DWORD> g_loaderFlags;

HMODULE WINAPI LoaderRefusingImageResource(LPCWSTR name, HANDLE file, DWORD flags)
{
    g_loaderFlags.push_back(flags);
    if ((flags & LOAD_LIBRARY_AS_IMAGE_RESOURCE) != 0)
    {
        // What NT 5.x answers to a flag it does not know.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(name, file, flags);
}

HMODULE WINAPI LoaderAcceptingAll(LPCWSTR name, HANDLE file, DWORD flags)
{
    g_loaderFlags.push_back(flags);
    return LoadLibraryExW(name, file, flags);
}

TEST(LanguageLoad, DataFileLoadWhereTheImageResourceFlagIsRefused)
{
    const DWORD both = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
    std::wstring english = LanguageLibraryFile(L"ENU");

    g_loaderFlags.clear();
    {
        LoadedModule library(LoadLibraryAsData(english.c_str(), LoaderRefusingImageResource));
        ASSERT_NE(nullptr, library.Get());
        EXPECT_NE(L"", LoadText(library.Get(), IDS_INSTALL));
    }
    EXPECT_EQ((std::vector<DWORD>{both, LOAD_LIBRARY_AS_DATAFILE}), g_loaderFlags);

    g_loaderFlags.clear();
    {
        LoadedModule library(LoadLibraryAsData(english.c_str(), LoaderAcceptingAll));
        ASSERT_NE(nullptr, library.Get());
    }
    EXPECT_EQ((std::vector<DWORD>{both}), g_loaderFlags);
}

}  // namespace

// The texts the wizard shows: every language library carries all of them, in
// its own language, fits the wizard's buffers and holds no code; the
// Traditional Chinese table, in its library and in the program, is exactly
// the product's text.
#include "app/language_library.h"
#include "res/resource.h"
#include "tests/resources/libraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pairs the abbreviation in a built library's file name (setup<abbreviation>.dll through
// LanguageLibraryFile) with the one LANGID that library's string tables must carry.
struct Language
{
    const wchar_t* abbreviation;
    LANGID language;
};

// Google Test prints the parameter with this; wrapping the pointer in std::wstring makes the
// output show the abbreviation's letters instead of an address.
std::ostream& operator<<(std::ostream& out, const Language& l)
{
    return out << ::testing::PrintToString(std::wstring(l.abbreviation));
}

// Each entry becomes one instance of every LanguageTables test, so seven libraries are checked.
const Language kLanguages[] = {
    {L"ENU", 0x0409}, {L"CHT", 0x0404}, {L"CHS", 0x0804}, {L"JPN", 0x0411},
    {L"DEU", 0x0407}, {L"KOR", 0x0412}, {L"FRA", 0x040C},
};

// These four IDs are read into the 128-character caption buffer; every other ID is held to the
// 1024 limit below.
bool IsButtonCaption(UINT id)
{
    return id == IDS_INSTALL || id == IDS_CANCEL || id == IDS_FINISH || id == IDS_REMOVE;
}

class LanguageTables : public ::testing::TestWithParam<Language>
{
};

TEST_P(LanguageTables, CarriesEveryTextInItsLanguage)
{
    LoadedModule library(LoadLibraryAsData(LanguageLibraryFile(GetParam().abbreviation).c_str()));
    ASSERT_NE(nullptr, library.Get()) << "error " << GetLastError();
    // Runs from IDS_FIRST to IDS_LAST inclusive, so a new ID added to the resource header without
    // a text in some library fails in that library's instance.
    for (UINT id = IDS_FIRST; id <= IDS_LAST; ++id)
    {
        std::wstring text = LoadText(library.Get(), id);
        EXPECT_FALSE(text.empty()) << "text " << id;
        // The wizard reads captions into 128 characters and other texts into
        // 1024, terminator included: a longer translation would be cut.
        EXPECT_LT(text.size(), IsButtonCaption(id) ? 128u : 1024u) << "text " << id;
        // StringTableLanguages looks up block id / 16 + 1, so the sixteen IDs of one block repeat
        // the same check; the vector must hold exactly the one language, so a neutral or second
        // copy of the block fails too.
        EXPECT_EQ(std::vector<LANGID>{GetParam().language}, StringTableLanguages(library.Get(), id))
            << "text " << id;
    }
    // LoadText gives an empty string when LoadStringW finds nothing, so this fails if the library
    // carries an ID past the wizard's range.
    EXPECT_EQ(L"", LoadText(library.Get(), IDS_LAST + 1)) << "no texts beyond the wizard's";
}

// Resources only: nothing of the library could run even if it were loaded
// to run.
TEST_P(LanguageTables, HoldsNoCode)
{
    std::string bytes;
    ASSERT_TRUE(ReadBytes(LanguageLibraryFile(GetParam().abbreviation), bytes));
    ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    ASSERT_EQ(IMAGE_DOS_SIGNATURE, dos->e_magic);
    // Checks that the 32-bit NT headers lie wholly inside the file before they are read through
    // nt.
    ASSERT_LE(static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32), bytes.size());
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    ASSERT_EQ(IMAGE_NT_SIGNATURE, nt->Signature);
    // A zero entry point means no startup routine runs even if the file is loaded as a normal
    // library.
    EXPECT_EQ(0u, nt->OptionalHeader.AddressOfEntryPoint);
    // TLS callbacks would run on load even without an entry point, so their directory must be
    // empty as well.
    EXPECT_EQ(0u, nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].Size);

    // The linker may leave an import table that holds only its terminator.
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // With no import table at all there is nothing more to check.
    if (imports.Size == 0)
        return;
    auto section = IMAGE_FIRST_SECTION(nt);
    // The import directory gives a virtual address; the section whose range holds it maps it to a
    // file offset, for example section address 0x1000, raw offset 0x400 and imports at 0x1010 give
    // file offset 0x410.
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
    {
        DWORD start = section->VirtualAddress;
        if (imports.VirtualAddress < start || imports.VirtualAddress >= start + section->SizeOfRawData)
            continue;
        size_t offset = section->PointerToRawData + (imports.VirtualAddress - start);
        ASSERT_LE(offset + sizeof(IMAGE_IMPORT_DESCRIPTOR), bytes.size());
        IMAGE_IMPORT_DESCRIPTOR first;
        memcpy(&first, bytes.data() + offset, sizeof(first));
        // A descriptor with zero Name and FirstThunk is the table's terminator, so a first entry
        // like that means no DLL is listed.
        EXPECT_EQ(0u, first.Name) << "the library imports a DLL";
        EXPECT_EQ(0u, first.FirstThunk);
        return;
    }
    ADD_FAILURE() << "import table outside every section";
}

// Each wchar_t is narrowed to char; this keeps the names intact because every abbreviation in
// kLanguages is ASCII letters.
INSTANTIATE_TEST_SUITE_P(Libraries, LanguageTables, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             std::wstring name = info.param.abbreviation;
                             return std::string(name.begin(), name.end());
                         });

// The product's texts in Traditional Chinese, exactly as stored.
const wchar_t* const kTraditionalChinese[] = {
    L"安裝",
    L"取消",
    L"完成",
    L"按一下「安裝」以開始安裝。按一下「取消」結束安裝精靈。",
    L"精靈已準備就緒，可以開始安裝了。",
    L"開始複製檔案",
    L"安裝精靈已成功完成安裝了。",
    L"按一下「完成」以結束精靈。",
    L"安裝失敗",
    L"移除",
    L"移除所有已安裝功能。",
    L"按一下「移除」以開始移除。按一下「取消」結束移除精靈。",
    L"開始移除檔案",
    L"移除失敗",
    L"移除精靈已成功完成移除",
    L"安裝精靈正在進行中...",
    L"移除精靈正在進行中...",
    L"立即重新啟動電腦",
    L"稍後再重新啟動電腦",
    L"立即啟動應用程式",
    L"安裝套件中缺少檔案 %1。",
    L"setup.ini 中的設定 %1 無法使用。",
    L"資料夾 %1 屬於其他軟體。未安裝任何內容。",
    L"無法複製檔案。請關閉執行中的程式，然後再試一次。",
    L"請重新啟動電腦以完成安裝。",
    L"%1 中沒有足夠的可用空間，無法在已安裝版本旁放置新版本。未變更任何內容。",
    L"資料夾 %1 正由其他程式使用。請關閉該程式，然後再試一次。未變更任何內容。",
    L"無法停止或安裝已安裝版本的服務。未變更任何內容。",
    L"請重新啟動電腦以完成移除。",
    L"安裝程式需要系統管理員權限才能變更這部電腦。請以系統管理員身分重新執行。未變更任何內容。",
    L"程式 %1 在被要求關閉時沒有關閉。請關閉該程式，然後再試一次。未變更任何內容。",
    L"%1 中沒有安裝此產品。未移除任何內容。",
    L"關閉",
    L"無法向 Windows 註冊新版本。未變更任何內容。",
    L"安裝程式的完整性檢查失敗：%1。未變更任何內容。請重新下載安裝套件。",
};
// Ties the array to the ID range at compile time: one more or one fewer text breaks the build.
static_assert(sizeof(kTraditionalChinese) / sizeof(kTraditionalChinese[0]) == IDS_LAST - IDS_FIRST + 1,
              "one text for each string ID");

TEST(TraditionalChineseTexts, AreExactInTheLibraryAndInTheProgram)
{
    // The same loop runs over the library and setup.exe, so the two tables cannot drift apart
    // without a failure.
    const std::wstring files[] = {LanguageLibraryFile(L"CHT"), SetupProgramFile()};
    for (const std::wstring& file : files)
    {
        LoadedModule module(LoadLibraryAsData(file.c_str()));
        ASSERT_NE(nullptr, module.Get()) << file.c_str();
        for (UINT id = IDS_FIRST; id <= IDS_LAST; ++id)
        {
            // The index id - IDS_FIRST relies on the IDs running consecutively from IDS_FIRST, in
            // the array's order.
            EXPECT_EQ(kTraditionalChinese[id - IDS_FIRST], LoadText(module.Get(), id)) << file.c_str() << " text " << id;
            // Each block must exist only in 0x0404, with no neutral or other-language copy beside
            // it.
            EXPECT_EQ(std::vector<LANGID>{0x0404}, StringTableLanguages(module.Get(), id))
                << file.c_str() << " text " << id;
        }
    }
}

}  // namespace

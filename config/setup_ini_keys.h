// Every key of setup.ini in one table: the section setup.exe reads it from,
// its name, what setup.exe takes when the file lacks it, what a valid value
// is, and whether a release must name it. setup.exe's reader, the release
// command's check and the tests take names and defaults from here; the
// release command's scripts repeat the defaults they need
// (scripts/setup_ini_defaults.py), and the test release.ini_defaults holds
// those equal to this table, which it reads as text: keep the entries in
// this form, every name and default a literal.
#pragma once

#include <stddef.h>

inline constexpr wchar_t kStartupSection[] = L"Startup";
inline constexpr wchar_t kCustomizedSettingSection[] = L"Customized_Setting";

// In the order the release command weighs them for its "did you mean".
inline constexpr const wchar_t* kSetupIniSections[] = {kStartupSection, kCustomizedSettingSection};

// What a valid value is.
enum class ValueRule
{
    // One plain name (IsPlainName), the install folder's and the
    // Programs-list key's: setup.exe makes no install folder of another.
    FolderName,
    // One plain name, the program file in the install folder: setup.exe
    // takes another as if it were empty.
    FileName,
    // A number: 0 (or no number) is off, any other is on.
    Flag,
    // Any text, taken as it is.
    Text,
};

// The keys by name, in the table's order (the order the release command
// reports them in).
enum class IniKey
{
    AppName,
    CompanyName,
    Version,
    APPFolderName,
    APPFileName,
    LaunchAPInSilentMode,
};

struct SetupIniKey
{
    IniKey id;
    const wchar_t* section;
    const wchar_t* name;
    const wchar_t* fallback;    // what setup.exe takes when the file lacks the key
    ValueRule rule;
    bool required;              // the product's own: a release names it, never empty, or it ships the sample's
};

inline constexpr SetupIniKey kSetupIniKeys[] = {
    {IniKey::AppName, kStartupSection, L"AppName", L"Strandvue", ValueRule::Text, true},
    {IniKey::CompanyName, kStartupSection, L"CompanyName", L"Calverin", ValueRule::Text, true},
    {IniKey::Version, kStartupSection, L"Version", L"1.00.00", ValueRule::Text, true},
    {IniKey::APPFolderName, kCustomizedSettingSection, L"APPFolderName", L"QRT50X", ValueRule::FolderName, true},
    {IniKey::APPFileName, kCustomizedSettingSection, L"APPFileName", L"DORiveZavuv.exe", ValueRule::FileName, true},
    {IniKey::LaunchAPInSilentMode, kCustomizedSettingSection, L"LaunchAPInSilentMode", L"0", ValueRule::Flag, false},
};

constexpr const SetupIniKey& KeyOf(IniKey key)
{
    return kSetupIniKeys[static_cast<int>(key)];
}

// The number a flag's default stands for.
constexpr int FlagFallback(const SetupIniKey& key)
{
    return key.fallback[0] == L'1' ? 1 : 0;
}

namespace setup_ini_keys_detail {

// Each key once, in its IniKey's place; a flag's default is "0" or "1".
constexpr bool TableIsWhole()
{
    constexpr size_t count = sizeof(kSetupIniKeys) / sizeof(kSetupIniKeys[0]);
    if (count != static_cast<size_t>(IniKey::LaunchAPInSilentMode) + 1)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const SetupIniKey& key = kSetupIniKeys[i];
        if (static_cast<size_t>(key.id) != i)
            return false;
        if (key.rule == ValueRule::Flag &&
            !((key.fallback[0] == L'0' || key.fallback[0] == L'1') && key.fallback[1] == L'\0'))
            return false;
    }
    return true;
}
static_assert(TableIsWhole(), "kSetupIniKeys: one entry for each IniKey, in its order; a flag defaults to 0 or 1");

}  // namespace setup_ini_keys_detail

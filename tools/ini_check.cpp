#include "tools/ini_check.h"

#include <windows.h>

#include <wchar.h>

#include <algorithm>
#include <string>

#include "config/setup_ini_keys.h"
#include "engine/outside/service_tool.h"
#include "engine/release/install_check.h"
#include "engine/release/layout.h"
#include "engine/release/tagged_names.h"
#include "tools/name_text.h"

namespace {

// Edits (insert, delete, replace a character, any letter case) from a to b.
size_t Distance(const std::wstring& a, const std::wstring& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t above = row[j];
            const bool same = towlower(a[i - 1]) == towlower(b[j - 1]);
            row[j] = std::min(std::min(row[j] + 1, row[j - 1] + 1), diagonal + (same ? 0 : 1));
            diagonal = above;
        }
    }
    return row[b.size()];
}

template <typename Names>
const wchar_t* Nearest(const std::wstring& name, const Names& names)
{
    const wchar_t* nearest = nullptr;
    size_t best = static_cast<size_t>(-1);
    for (const wchar_t* candidate : names)
    {
        const size_t distance = Distance(name, candidate);
        if (distance < best)
        {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

// The entries of a double-NUL-ended list.
std::vector<std::wstring> Entries(const std::vector<wchar_t>& list)
{
    std::vector<std::wstring> entries;
    for (const wchar_t* at = list.data(); *at != L'\0'; at += wcslen(at) + 1)
        entries.emplace_back(at);
    return entries;
}

std::vector<std::wstring> SectionNames(const wchar_t* iniPath)
{
    std::vector<wchar_t> list(32 * 1024, L'\0');
    GetPrivateProfileSectionNamesW(list.data(), static_cast<DWORD>(list.size() - 1), iniPath);
    return Entries(list);
}

// The key names of a section, in the file's order; comments and lines
// without "=" are none.
std::vector<std::wstring> KeysOf(const wchar_t* iniPath, const std::wstring& section)
{
    std::vector<wchar_t> list(32 * 1024, L'\0');
    GetPrivateProfileSectionW(section.c_str(), list.data(), static_cast<DWORD>(list.size() - 1), iniPath);
    std::vector<std::wstring> keys;
    for (const std::wstring& line : Entries(list))
    {
        const size_t equals = line.find(L'=');
        if (line.empty() || line[0] == L';' || line[0] == L'#' || equals == std::wstring::npos)
            continue;
        std::wstring key = line.substr(0, equals);
        while (!key.empty() && key.back() == L' ')
            key.pop_back();
        keys.push_back(key);
    }
    return keys;
}

// A key's value as setup.exe reads it, its default when the file lacks it.
void ReadValue(const wchar_t* iniPath, const SetupIniKey& key, wchar_t (&value)[MAX_PATH])
{
    GetPrivateProfileStringW(key.section, key.name, key.fallback, value, MAX_PATH, iniPath);
}

bool SameName(const std::wstring& a, const wchar_t* b)
{
    return _wcsicmp(a.c_str(), b) == 0;
}

// The length a folder name may have at most with this program file, in
// every Program Files folder.
size_t LongestFolderName(const wchar_t* appFileName)
{
    size_t length = MAX_PATH;
    while (length > 0 && !FitsEveryProgramFiles(std::wstring(length, L'L').c_str(), appFileName))
        --length;
    return length;
}

// The value of APPFolderName, when setup.exe refuses it: why.
std::wstring FolderNameProblem(const wchar_t* name, const SetupConfig& config)
{
    const NameFault fault = FindNameFault(name);
    if (fault != NameFault::None)
        return ExplainNameFault(name, fault);
    if (IsAnyTagged(name))
        return L"has the form of setup's own folders beside the install folder (~up, ~ol or ~rm and eight hex "
               L"digits), which a later run would take for its leftovers";
    const size_t longest = LongestFolderName(L"");
    if (wcslen(name) > longest)
        return L"is " + std::to_wstring(wcslen(name)) + L" characters long: at most " + std::to_wstring(longest) +
               L" fit the installation's paths in every Program Files folder (\"C:\\Program Files (x86)\\\" the "
               L"longest)";
    if (config.InstallPath[0] == L'\0')
        return L"cannot make an install folder on this machine";
    return L"";
}

// The value of APPFileName, when setup.exe refuses it: why.
std::wstring FileNameProblem(const wchar_t* name, const wchar_t* folderName)
{
    const NameFault fault = FindNameFault(name);
    if (fault != NameFault::None)
        return ExplainNameFault(name, fault);
    if (NamesLayoutItem(name))
        return L"names one of the installation's own items (Uninstall, Translations, Images, setup.ini, "
               L"mingwm10.dll, " + std::wstring(kServiceToolName) + L")";
    if (FitsEveryProgramFiles(folderName, L"") && !FitsEveryProgramFiles(folderName, name))
        return L"is too long for the installation's paths with " + std::wstring(KeyOf(IniKey::APPFolderName).name) +
               L" \"" + Printable(folderName) + L"\" in every Program Files folder";
    return L"";
}

}  // namespace

std::vector<std::wstring> CheckSetupIni(const wchar_t* iniPath, const SetupConfig& config)
{
    std::vector<std::wstring> problems;
    std::vector<const wchar_t*> allKeys;
    for (const SetupIniKey& known : kSetupIniKeys)
        allKeys.push_back(known.name);

    for (const std::wstring& section : SectionNames(iniPath))
    {
        const wchar_t* knownSection = nullptr;
        for (const wchar_t* candidate : kSetupIniSections)
        {
            if (SameName(section, candidate))
                knownSection = candidate;
        }
        if (knownSection == nullptr)
        {
            problems.push_back(L"setup.ini: the section [" + Printable(section) +
                               L"] is not one setup.exe reads (did you mean [" +
                               Nearest(section, kSetupIniSections) + L"]?): setup.exe would ignore its keys");
            continue;
        }
        for (const std::wstring& key : KeysOf(iniPath, section))
        {
            const SetupIniKey* match = nullptr;
            for (const SetupIniKey& known : kSetupIniKeys)
            {
                if (SameName(key, known.name))
                    match = &known;
            }
            if (match == nullptr)
                problems.push_back(L"setup.ini: the key " + Printable(key) + L" in [" + knownSection +
                                   L"] is not one setup.exe reads (did you mean " + Nearest(key, allKeys) + L"?)");
            else if (!SameName(section, match->section))
                problems.push_back(L"setup.ini: " + std::wstring(match->name) + L" belongs in [" + match->section +
                                   L"], not in [" + knownSection + L"]: setup.exe would not find it");
        }
    }

    // The product's identity: without it a release would carry the sample's.
    for (const SetupIniKey& known : kSetupIniKeys)
    {
        if (!known.required)
            continue;
        wchar_t value[MAX_PATH];
        const wchar_t kAbsent[] = L"\x01";
        GetPrivateProfileStringW(known.section, known.name, kAbsent, value, MAX_PATH, iniPath);
        if (wcscmp(value, kAbsent) == 0)
            problems.push_back(L"setup.ini: [" + std::wstring(known.section) + L"] has no " + known.name +
                               L": a release names its own product (setup.exe would take the sample's value)");
        else if (value[0] == L'\0')
            problems.push_back(L"setup.ini: " + std::wstring(known.name) + L" is empty");
    }

    // The values setup.exe refuses, with the rule each breaks; how long a
    // file name may be depends on the folder name.
    wchar_t folderName[MAX_PATH] = L"";
    ReadValue(iniPath, KeyOf(IniKey::APPFolderName), folderName);
    for (const SetupIniKey& key : kSetupIniKeys)
    {
        wchar_t value[MAX_PATH] = L"";
        ReadValue(iniPath, key, value);
        if (value[0] == L'\0')
            continue;
        std::wstring why;
        switch (key.rule)
        {
        case ValueRule::FolderName:
            why = FolderNameProblem(value, config);
            break;
        case ValueRule::FileName:
            why = FileNameProblem(value, folderName);
            break;
        case ValueRule::Flag:
        case ValueRule::Text:
            break;   // setup.exe takes any
        }
        if (!why.empty())
            problems.push_back(L"setup.ini: " + std::wstring(key.name) + L" \"" + Printable(value) + L"\" " + why);
    }
    return problems;
}

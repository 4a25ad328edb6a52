/*
 * Builds and edits setup.ini text for tests, taking section and key names from the program's key
 * table through KeyOf.
 */
#include "tests/support/setup_ini_text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The table's names are ASCII.
std::string Ascii(const wchar_t* text)
{
    std::string ascii;
    for (; *text != L'\0'; ++text)
        ascii += static_cast<char>(*text);
    return ascii;
}

}  // namespace

std::string SetupIniSection(IniKey key)
{
    return "[" + Ascii(KeyOf(key).section) + "]\r\n";
}

// Sections are matched by pointer, not by text, so keys share one header only when their table
// entries give the same pointer. Example: S.a, T.b, S.c gives [S] with a and c, then [T] with b.
std::string SetupIniText(std::initializer_list<std::pair<IniKey, std::string>> values)
{
    std::string text;
    std::vector<const wchar_t*> sections;
    for (const auto& opening : values)
    {
        const wchar_t* section = KeyOf(opening.first).section;
        if (std::find(sections.begin(), sections.end(), section) != sections.end())
            continue;
        sections.push_back(section);
        text += SetupIniSection(opening.first);
        for (const auto& value : values)
        {
            if (KeyOf(value.first).section == section)
                text += Ascii(KeyOf(value.first).name) + "=" + value.second + "\r\n";
        }
    }
    return text;
}

bool WriteIniValue(const std::wstring& path, IniKey key, const std::wstring& value)
{
    return WritePrivateProfileStringW(KeyOf(key).section, KeyOf(key).name, value.c_str(), path.c_str()) != FALSE;
}

std::wstring ReadIniValue(const std::wstring& path, IniKey key)
{
    // A value longer than MAX_PATH-1 characters comes back cut short.
    wchar_t value[MAX_PATH] = L"";
    GetPrivateProfileStringW(KeyOf(key).section, KeyOf(key).name, L"", value, MAX_PATH, path.c_str());
    return value;
}

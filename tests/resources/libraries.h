// Helpers of the resource tests: modules loaded as data, their texts and the
// languages of their string tables, and where the built files lie.
#pragma once

#include "tests/support/windows_side.h"

#include <windows.h>

#include <string>
#include <vector>

// A module handle freed at the end of its scope (a loaded file cannot be
// deleted, so it must be released before its temporary folder goes).
class LoadedModule
{
public:
    explicit LoadedModule(HINSTANCE module = nullptr) : m_module(module) {}
    ~LoadedModule()
    {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HINSTANCE Get() const { return m_module; }

private:
    HINSTANCE m_module;
};

// The text of string id, or an empty string when the module has none.
inline std::wstring LoadText(HINSTANCE module, UINT id)
{
    wchar_t text[1024] = L"";
    int length = LoadStringW(module, id, text, 1024);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

inline BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found)
{
    reinterpret_cast<std::vector<LANGID>*>(found)->push_back(language);
    return TRUE;
}

// The languages in which the module carries the string block holding id.
inline std::vector<LANGID> StringTableLanguages(HINSTANCE module, UINT id)
{
    std::vector<LANGID> languages;
    EnumResourceLanguagesW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1),
                           CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// A built language library, for example LanguageLibraryFile(L"DEU").
inline std::wstring LanguageLibraryFile(const std::wstring& abbreviation)
{
    return Env(L"TEST_LANGUAGE_DIR") + L"\\setup" + abbreviation + L".dll";
}

// The built setup.exe.
inline std::wstring SetupProgramFile()
{
    return Env(L"TEST_SETUP_EXE");
}

// Lower-cases the ASCII letters, as start-up does with the program path.
inline std::wstring LowerAscii(std::wstring text)
{
    for (wchar_t& c : text)
    {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + (L'a' - L'A'));
    }
    return text;
}

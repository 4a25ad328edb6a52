#include "app/language_library.h"

#include "config/compose.h"

#include <wchar.h>

namespace {

using LanguageFn = LANGID(WINAPI*)();

// Looked up by name: NT 4 and the 9x line have no UI language functions.
LanguageFn FindKernelLanguageFunction(const char* name)
{
    return reinterpret_cast<LanguageFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

}  // namespace

HINSTANCE LoadLibraryAsData(const wchar_t* name, LoadLibraryExFn load)
{
    HMODULE module = load(name, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // NT 5.x does not know the image-resource flag and refuses the whole call.
    // Retrying on any failure rather than one error code costs a second
    // look-up for a missing or broken file and never loses the library on a
    // platform that reports the refusal differently.
    if (module == nullptr)
        module = load(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

HINSTANCE TryLanguageLibrary(const wchar_t* path, LANGID langId)
{
    // Three letters and the terminator; a longer abbreviation does not fit
    // and the call returns 0, as it does for a language without locale data.
    wchar_t abbreviation[4] = L"";
    if (GetLocaleInfoW(MAKELCID(langId, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, abbreviation, 4) == 0)
        return nullptr;

    // The path is lower-cased by the caller, so an exact comparison finds the
    // extension of SETUP.EXE as well. The stem is the program's own name
    // without it: a folder on the way that holds ".exe" ("Foo.exe Tools")
    // is no part of it.
    size_t length = wcslen(path);
    if (length < 4 || wcscmp(path + length - 4, L".exe") != 0)
        return nullptr;
    wchar_t stem[MAX_PATH] = L"";
    size_t stemLength = length - 4;
    if (stemLength >= MAX_PATH)
        return nullptr;
    wmemcpy(stem, path, stemLength);
    stem[stemLength] = L'\0';

    wchar_t name[MAX_PATH] = L"";
    if (!Compose(name, {stem, abbreviation, L".DLL"}))
        return nullptr;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(name, &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        FindClose(search);
        // A library that exists but does not load gives null here, so the
        // caller tries its next source rather than English.
        return LoadLibraryAsData(name);
    }

    if (!Compose(name, {stem, L"ENU.DLL"}))
        return nullptr;
    return LoadLibraryAsData(name);
}

HINSTANCE LoadLanguageLibrary(const wchar_t* path)
{
    HINSTANCE library = nullptr;
    // Without the user's UI language function the system one is not asked
    // either: both arrived together.
    LanguageFn userUiLanguage = FindKernelLanguageFunction("GetUserDefaultUILanguage");
    if (userUiLanguage != nullptr)
    {
        library = TryLanguageLibrary(path, userUiLanguage());
        if (library != nullptr)
            return library;
        LanguageFn systemUiLanguage = FindKernelLanguageFunction("GetSystemDefaultUILanguage");
        if (systemUiLanguage != nullptr)
        {
            library = TryLanguageLibrary(path, systemUiLanguage());
            if (library != nullptr)
                return library;
        }
    }
    library = TryLanguageLibrary(path, GetUserDefaultLangID());
    if (library != nullptr)
        return library;
    return TryLanguageLibrary(path, GetSystemDefaultLangID());
}

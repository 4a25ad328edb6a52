#include "engine/layout.h"

#include <wchar.h>

const wchar_t* const kLayoutFolders[3] = {L"Uninstall", L"Translations", L"Images"};

bool IsLayoutFile(const wchar_t* relative, const wchar_t* appFileName)
{
    bool found = false;
    ForEachLayoutFile(appFileName, true, [&](const LayoutFile& file) {
        found = _wcsicmp(file.target, relative) == 0;
        return !found;
    });
    return found;
}

bool NamesLayoutItem(const wchar_t* name)
{
    for (const wchar_t* folder : kLayoutFolders)
    {
        if (_wcsicmp(name, folder) == 0)
            return true;
    }
    bool found = false;
    // The files at the top are those whose target has no folder; the
    // program's own name is no item (L"" stands in for it).
    ForEachLayoutFile(L"", true, [&](const LayoutFile& file) {
        found = file.target[0] != L'\0' && wcschr(file.target, L'\\') == nullptr && _wcsicmp(file.target, name) == 0;
        return !found;
    });
    return found;
}

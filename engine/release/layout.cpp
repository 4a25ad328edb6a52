#include "engine/release/layout.h"

#include <wchar.h>

#include "engine/outside/service_tool.h"
#include "engine/release/payload_lists.h"

const wchar_t* const kLayoutFolders[3] = {L"Uninstall", L"Translations", L"Images"};

namespace {

// Visits the entries of a list: target folder + name, source folder + name.
template <size_t N>
bool VisitList(const wchar_t (&list)[N][kListSlotChars], const wchar_t* targetFolder, const wchar_t* sourceFolder,
               bool optional, FunctionRef<bool(const LayoutFile&)> visit)
{
    for (const wchar_t* name : list)
    {
        wchar_t target[MAX_PATH];
        wchar_t source[MAX_PATH];
        if (!Compose(target, {targetFolder, name}) || !Compose(source, {sourceFolder, name}) ||
            !visit(LayoutFile{target, source, optional}))
            return false;
    }
    return true;
}

}  // namespace

bool ForEachLayoutFile(const wchar_t* appFileName, bool nt6, FunctionRef<bool(const LayoutFile& file)> visit)
{
    wchar_t appSource[MAX_PATH];
    wchar_t serviceToolSource[MAX_PATH];
    if (!Compose(appSource, {L"Application\\", appFileName}) ||
        !Compose(serviceToolSource, {L"Application\\", kServiceToolName}))
        return false;
    const LayoutFile single[] = {
        {L"setup.ini", L"setup.ini", false},
        {L"mingwm10.dll", L"Application\\mingwm10.dll", false},
        {appFileName, appSource, false},
        {kServiceToolName, serviceToolSource, false},
    };
    if (!visit(LayoutFile{kLayoutIdentity, L"setup.ini", false}) ||
        !VisitList(TranslationFiles, L"Translations\\", L"Application\\Translations\\", false, visit) ||
        !VisitList(SetupLibraries, L"Uninstall\\", L"", false, visit))
        return false;
    const size_t count = nt6 ? 4 : 3;   // the service tool only on NT 6.x
    for (size_t i = 0; i < count; ++i)
    {
        if (!visit(single[i]))
            return false;
    }
    return VisitList(ImageFiles, L"", L"Application\\", true, visit) &&
           visit(LayoutFile{kLayoutMark, L"setup.exe", false});
}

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

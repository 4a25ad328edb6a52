// The template part of engine/layout.h.
#pragma once

#include "engine/payload_lists.h"

namespace layout_detail {

// Visits the entries of a list: target folder + name, source folder + name.
template <typename Visit, size_t N>
bool VisitList(const wchar_t (&list)[N][kListSlotChars], const wchar_t* targetFolder, const wchar_t* sourceFolder,
               bool optional, Visit& visit)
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

}  // namespace layout_detail

template <typename Visit>
bool ForEachLayoutFile(const wchar_t* appFileName, bool nt6, Visit visit)
{
    using layout_detail::VisitList;
    wchar_t appSource[MAX_PATH];
    if (!Compose(appSource, {L"Application\\", appFileName}))
        return false;
    const LayoutFile single[] = {
        {L"setup.ini", L"setup.ini", false},
        {L"mingwm10.dll", L"Application\\mingwm10.dll", false},
        {appFileName, appSource, false},
        {L"Zerbex.exe", L"Application\\Zerbex.exe", false},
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

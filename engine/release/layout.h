// The installed layout: every file an install puts into the install folder,
// with the place in the package it comes from. The copy, the package check,
// the path-length check, the name check and the carrying-over of the user's
// files all read this one table, so a file added here is checked, copied and
// known everywhere at once.
#pragma once

#include <windows.h>

#include "config/compose.h"
#include "config/install_folder.h"
#include "engine/filesystem/function_ref.h"

// The folders of the layout below the install folder, in the order they are
// made.
extern const wchar_t* const kLayoutFolders[3];

// Beside the identity of an "~ol" folder that stands in for "no release
// was installed": it holds nothing of anybody's. Every other "~ol" folder of
// ours is an earlier release, whole or cut, with the user's data in it.
inline constexpr wchar_t kStandInMark[] = L"Uninstall\\no release.txt";

struct LayoutFile
{
    const wchar_t* target;   // relative to the install folder
    const wchar_t* source;   // relative to the package folder
    bool optional;           // an image: a package may leave it out
};

// Visits every file of the layout for appFileName, in copy order (the
// identity first, the mark last): visit(const LayoutFile&) returns false to
// stop. nt6 adds the service tool. Returns false when a path did not fit or
// visit stopped.
bool ForEachLayoutFile(const wchar_t* appFileName, bool nt6, FunctionRef<bool(const LayoutFile& file)> visit);

// True when relative (below the install folder) names a file of the layout
// on any platform, for any program name in appFileName's place: such a file
// comes from the package and is never the user's.
bool IsLayoutFile(const wchar_t* relative, const wchar_t* appFileName);

// True when name is the name of one of the installation's own items at the
// install folder's top (Uninstall, Translations, Images, setup.ini,
// mingwm10.dll, Zerbex.exe): no program may take it.
bool NamesLayoutItem(const wchar_t* name);

// The installation's own setup files, relative to the install folder: the
// layout copies them, and the Programs-list entry and the shortcuts name the
// uninstaller by the same path.
#pragma once

// The setup copy, which is the uninstaller, and the mark of an installation
// of ours. The copy writes it last, so a folder that holds it holds the
// whole release.
inline constexpr wchar_t kLayoutMark[] = L"Uninstall\\setup.exe";
// The configuration the setup copy reads; copied first, so that a release
// being built already tells which install folder it is for.
inline constexpr wchar_t kLayoutIdentity[] = L"Uninstall\\setup.ini";

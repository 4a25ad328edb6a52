// The fixed copy lists of the payload. Each entry fits a slot of 50 wide
// characters.
#pragma once

#include <stddef.h>

constexpr size_t kListSlotChars = 50;
constexpr size_t kTranslationFileCount = 7;
constexpr size_t kSetupLibraryCount = 7;
constexpr size_t kImageFileCount = 109;

// The application's translation files, below Translations.
extern const wchar_t TranslationFiles[kTranslationFileCount][kListSlotChars];
// The wizard's language resource libraries, beside setup.exe.
extern const wchar_t SetupLibraries[kSetupLibraryCount][kListSlotChars];
// The application's skin images, as Images\name; each one optional.
extern const wchar_t ImageFiles[kImageFileCount][kListSlotChars];

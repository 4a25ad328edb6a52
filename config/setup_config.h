// The configuration record read from "setup.ini", and the install folder rule.
#pragma once

#include <windows.h>

// A plain value record: every consumer reads its own copy.
struct SetupConfig
{
    wchar_t InstallPath[MAX_PATH];    // computed; no final backslash; empty when unsafe
    wchar_t APPFileName[MAX_PATH];
    wchar_t AppName[MAX_PATH];
    wchar_t CompanyName[MAX_PATH];
    wchar_t APPFolderName[MAX_PATH];
    wchar_t Version[MAX_PATH];
    LONG LaunchAPInSilentMode;        // 0 or 1
};

// Reads folder + "setup.ini" (folder ends with a backslash) into record,
// which is overwritten completely. Missing keys take their defaults
// (config/setup_ini_keys.h). wow64: the program runs under WOW64, whose
// programs install into the 32-bit programs' folder.
void ReadSetupConfig(const wchar_t* folder, bool wow64, SetupConfig& record);

// True when a and b, both filled by ReadSetupConfig, hold the same values.
bool SameConfiguration(const SetupConfig& a, const SetupConfig& b);

// out receives path up to and including its last backslash, or the empty
// string when path has none. out must have room for the whole of path.
void GetFolderOfPath(const wchar_t* path, wchar_t* out);

// True when name is one plain file or folder name: not empty, not ending in a
// dot or blank (so not "." or ".."), not beginning with two dots, free of
// \ / : * ? " < > | and control characters, and no device name (CON, NUL,
// COM1, LPT1, COM and LPT with a superscript 1 to 3... with or without an
// extension). Any other value could make the install folder a drive root, a
// parent folder or a device.
bool IsPlainName(const wchar_t* name);

// Why a name is not plain, for those who must tell it (the release command's
// check of a package's file names); None when IsPlainName holds.
enum class NameFault
{
    None,
    Empty,
    TrailingDotOrBlank,
    LeadingDots,
    ControlCharacter,
    PathCharacter,       // one of \ / : * ? " < > |
    DeviceName,
};
NameFault FindNameFault(const wchar_t* name);

// The name of the Program Files folder: "Program Files (x86)" under WOW64,
// otherwise "Programme" when the system language is German, else "Program Files".
const wchar_t* ProgramFilesName(bool wow64, LANGID systemLanguage);

// The install folder rule: the parent of the Windows directory, the Program
// Files name and the folder name. Leaves out empty and returns false when the
// folder name is not plain or the result does not fit.
bool ComposeInstallPath(const wchar_t* windowsDir, const wchar_t* programFilesName,
                        const wchar_t* folderName, wchar_t (&out)[MAX_PATH]);

// True for a path the install folder may lie in: a drive, plain folder
// names, and a last one of "Program Files", "Program Files (x86)" or
// "Programme" (any letter case).
bool IsProgramFilesFolder(const wchar_t* path);

// The install folder: folderName in the system's own Program Files folder
// (systemProgramFiles, as the system names it to this program; a final
// backslash is dropped), which must be a Program Files folder as above.
// Only when the system names none (empty) does the rule of ComposeInstallPath
// choose, and then never "Programme": a folder of that name at the drive's
// root may be a user's own. Leaves out empty and returns false when
// nothing is chosen.
bool ChooseInstallPath(const wchar_t* windowsDir, bool wow64, LANGID systemLanguage,
                       const wchar_t* systemProgramFiles, const wchar_t* folderName, wchar_t (&out)[MAX_PATH]);

// The Program Files folder the system names to this program (the value
// ProgramFilesDir; under WOW64 the 32-bit programs' folder). False, out
// empty, when the system names none; true with out empty when it names one
// that cannot be read (not a string, too long).
bool ReadSystemProgramFiles(wchar_t (&out)[MAX_PATH]);

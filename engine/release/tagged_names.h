// The names setup gives what outlives a step of a run: a release being
// built, an earlier release kept until the new one is in place, a folder
// moved aside for removal. Each is its tag and eight random hexadecimal
// digits, made new beside the install folder in its Program Files folder:
// random, so that no rename or deletion an earlier run left pending for the
// restart names a later run's folder; made new, so that no name another run
// holds is ever taken over. No package may install under such a name.
#pragma once

#include <windows.h>

enum class Tag
{
    Removal,   // "~rm": moved aside, to be removed
    Staging,   // "~up": a new release being built, whole once it holds the mark
    Earlier,   // "~ol": the earlier release, kept until the new one is in place
};

// Eight random hexadecimal digits.
void RandomHexDigits(wchar_t (&digits)[9]);

// True for prefix, then count hexadecimal digits, then suffix, in any letter
// case (as the file system compares names).
bool IsTaggedName(const wchar_t* name, const wchar_t* prefix, size_t count, const wchar_t* suffix);

// True when name is a name of that tag.
bool IsTagged(const wchar_t* name, Tag tag);

// True when name is a name of any tag.
bool IsAnyTagged(const wchar_t* name);

// True when installPath exists and its long form's last name is of the kind
// an uninstall moves its folder aside to: a name such as "~RMC0F~1" can be
// the short name of a moved-aside folder whose removal is still pending.
bool LongFormIsAside(const wchar_t* installPath);

// Makes a new empty folder of that tag in parent (a folder path with no
// final backslash). False, out empty, when none could be made.
bool CreateTaggedFolder(const wchar_t* parent, Tag tag, wchar_t (&out)[MAX_PATH]);

// Renames the folder from to a new name of that tag beside it. False, out
// empty, when it could not move (GetLastError tells why).
bool MoveToTaggedName(const wchar_t* from, Tag tag, wchar_t (&out)[MAX_PATH]);

// Says in the log what the tagged folders are (once per log file: the
// caller asks when the log is new).
void ExplainTaggedFolders();

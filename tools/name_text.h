// How the release command's refusals show a name: printable on a terminal,
// and why it is not a plain name. Both checks (setup.ini's values and the
// names a release stores) use it.
#pragma once

#include <string>

#include "config/setup_config.h"

// text as a message shows it on one line of a terminal: control characters
// as their pictures (U+2400...), so that a name from a package never moves
// the cursor or sends the terminal a command.
std::wstring Printable(std::wstring text);

// Why a name is not a plain name, in words, with the character and where
// it is for a character that is not allowed.
std::wstring ExplainNameFault(const wchar_t* name, NameFault fault);

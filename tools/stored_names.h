// The names a release stores in its zip, checked by setup's own plain-name
// rule and for names that Windows would take for one another.
#pragma once

#include <string>
#include <vector>

// list: every stored name (each folder as well as each file), in UTF-8, with
// '/' between folders, each ended by a NUL byte. Returns one line per
// problem, none when every name is one Windows reads as it stands.
std::vector<std::wstring> CheckStoredNames(const std::string& list);

// setup.ini as the tests write and read it: the sections and key names are
// the program's own (config/setup_ini_keys.h).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "config/setup_ini_keys.h"

// The text of a setup.ini (ASCII) that gives each key its value under the
// key's section; the sections in the order of their first key.
std::string SetupIniText(std::initializer_list<std::pair<IniKey, std::string>> values);

// The line that opens key's section: a file with the section but not the key.
std::string SetupIniSection(IniKey key);

// Sets key in the setup.ini at path, under its section, as a package author
// edits it: the rest stays as it is.
bool WriteIniValue(const std::wstring& path, IniKey key, const std::wstring& value);

// key's value in the setup.ini at path; empty when the file gives none.
std::wstring ReadIniValue(const std::wstring& path, IniKey key);

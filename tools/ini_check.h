// setup.ini as a whole, for the release command. setup.exe takes a default
// for every key it does not find, so a mistyped section or key would ship a
// release of the sample product; the release command refuses it instead,
// and says why for every value setup.exe would refuse.
#pragma once

#include <string>
#include <vector>

#include "config/setup_config.h"

// One line per problem of the file at iniPath, read as setup.exe reads it
// (config is what setup.exe made of it): a section or key that setup.exe
// does not read (with the nearest one it reads), a key of the product's
// identity missing or empty, and each value setup.exe refuses, with the
// rule it breaks. None when the file is whole.
std::vector<std::wstring> CheckSetupIni(const wchar_t* iniPath, const SetupConfig& config);

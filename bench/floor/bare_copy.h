// The bare copy that both floors of the benchmark make: the install folders
// and the payload's files in the installed layout, with CopyFileW.
#pragma once

#include <string>

// source is the payload folder (with or without its final backslash), dir
// the install folder, exe the application's file name. True when every
// folder and file is in place.
bool CopyBare(std::wstring source, const std::wstring& dir, const std::wstring& exe);

// The Unix path of a Windows path under Wine (through Wine's own export
// wine_get_unix_file_name): what a test gives /bin/ln to make a link that
// stands in for a junction. The last element need not exist.
#pragma once

#include <string>

bool UnixPath(const std::wstring& path, std::string& out);

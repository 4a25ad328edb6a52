/*
 * Looks up Wine's export at run time, so outside Wine this answers false. The returned name lives
 * on the process heap and is freed here.
 */
#include "tests/support/unix_path.h"

#include <windows.h>

bool UnixPath(const std::wstring& path, std::string& out)
{
    using UnixName = char*(__cdecl*)(const wchar_t*);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName != nullptr ? unixName(path.c_str()) : nullptr;
    if (name == nullptr)
        return false;
    out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return true;
}

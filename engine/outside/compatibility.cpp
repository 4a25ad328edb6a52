/*
 * Writes one DWORD value, named by the program path and set to 1, under the current user's
 * Persisted compatibility key, creating that key if it is absent.
 */
#include "engine/outside/compatibility.h"

#include <windows.h>

void WriteCompatibilityMarker(const wchar_t* programPath)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\"
                        L"Compatibility Assistant\\Persisted",
                        0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    DWORD one = 1;
    // The result is not checked, and the key is closed either way.
    RegSetValueExW(key, programPath, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    RegCloseKey(key);
}

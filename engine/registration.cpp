#include "engine/registration.h"

#include "config/compose.h"
#include "config/process_flags.h"
#include "engine/notices.h"
#include "engine/process.h"

namespace {

constexpr size_t kKeyChars = 1024;

// On 64-bit Windows the 32-bit entries live under Wow6432Node; the path is
// named explicitly, so the same key results without a registry view flag.
const wchar_t* BasePath()
{
    return g_bIsWow64 ? L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                      : L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
}

bool SetString(HKEY key, const wchar_t* name, const wchar_t* data)
{
    DWORD bytes = static_cast<DWORD>((wcslen(data) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
}

bool WriteRunValue(const SetupConfig& config)
{
    wchar_t runKey[kKeyChars];
    wchar_t appPath[MAX_PATH];
    wchar_t command[MAX_PATH];
    if (config.AppName[0] == L'\0' || !Compose(runKey, {BasePath(), L"Run"}) ||
        !Compose(appPath, {config.InstallPath, L"\\", config.APPFileName}) ||
        !ComposeCommandLine(command, appPath, L"min"))
        return false;

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, runKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return false;
    bool written = SetString(key, config.AppName, command);
    if (!written)
        ShowFailureMessage(L"Fail to write the Run registry key!");
    RegCloseKey(key);
    return written;
}

bool WriteUninstallKey(const SetupConfig& config)
{
    wchar_t keyPath[kKeyChars];
    wchar_t uninstaller[MAX_PATH];
    wchar_t command[kKeyChars];
    if (!IsPlainName(config.APPFolderName) ||
        !Compose(keyPath, {BasePath(), L"Uninstall\\", config.APPFolderName}) ||
        !Compose(uninstaller, {config.InstallPath, L"\\Uninstall\\setup.exe"}) ||
        !ComposeCommandLine(command, uninstaller, L"delpkg"))
        return false;

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;

    // In this order; a failed write shows its message and ends the writes.
    const struct { const wchar_t* name; const wchar_t* data; const wchar_t* failure; } values[] = {
        {L"UninstallString", command, L"Fail to write the UninstallString registry key!"},
        {L"DisplayName", config.AppName, L"Fail to write the DisplayName registry key!"},
        {L"DisplayIcon", uninstaller, L"Fail to write the DisplayIcon registry key!"},
        {L"Publisher", config.CompanyName, nullptr},   // no message, and the writes go on
        {L"DisplayVersion", config.Version, L"Fail to write the DisplayVersion registry key!"},
    };
    bool complete = true;
    for (const auto& value : values)
    {
        if (SetString(key, value.name, value.data))
            continue;
        complete = false;
        if (value.failure != nullptr)
        {
            ShowFailureMessage(value.failure);
            break;
        }
    }
    RegCloseKey(key);
    return complete;
}

}  // namespace

bool RegisterInstallation(const SetupConfig& config)
{
    bool runWritten = g_bIsNT6 || WriteRunValue(config);
    bool uninstallWritten = WriteUninstallKey(config);
    return runWritten && uninstallWritten;
}

void UnregisterInstallation(const SetupConfig& config)
{
    wchar_t parentPath[kKeyChars];
    HKEY key = nullptr;
    // An empty or unsafe name would delete another key than ours.
    if (IsPlainName(config.APPFolderName) && Compose(parentPath, {BasePath(), L"Uninstall"}) &&
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentPath, 0, KEY_WRITE, &key) == ERROR_SUCCESS)
    {
        RegDeleteKeyW(key, config.APPFolderName);
        RegCloseKey(key);
    }
    if (g_bIsNT6)
        return;

    wchar_t runKey[kKeyChars];
    if (config.AppName[0] != L'\0' && Compose(runKey, {BasePath(), L"Run"}) &&
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, runKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS)
    {
        RegDeleteValueW(key, config.AppName);
        RegCloseKey(key);
    }
}

bool IsRegistered(const SetupConfig& config)
{
    wchar_t keyPath[kKeyChars];
    HKEY key = nullptr;
    if (!IsPlainName(config.APPFolderName) || !Compose(keyPath, {BasePath(), L"Uninstall\\", config.APPFolderName}) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

#include "engine/outside/registration.h"

#include "config/compose.h"
#include "config/install_folder.h"
#include "config/platform_flags.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/owned.h"
#include "engine/report/notices.h"
#include "engine/outside/process.h"
#include "engine/report/setup_log.h"

namespace {

constexpr size_t kKeyChars = 1024;

// On 64-bit Windows the 32-bit entries live under Wow6432Node; the path is
// named explicitly, so the same key results without a registry view flag.
const wchar_t* BasePath()
{
    return g_bIsWow64 ? L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                      : L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
}

// Which of the registry's views the base path lies in, for the log: an
// administrator looking for the entry with a 64-bit tool must know.
const wchar_t* ViewText()
{
    return g_bIsWow64 ? L" (the registry's 32-bit view of 64-bit Windows, below Wow6432Node)"
                      : L" (32-bit Windows: the registry's only view)";
}

// The Programs-list entry's key below HKEY_LOCAL_MACHINE: the install
// folder's name under Uninstall. False for a name that is not plain: it
// would name another key than ours.
bool UninstallKeyPath(const SetupConfig& config, wchar_t (&path)[kKeyChars])
{
    return IsPlainName(config.APPFolderName) && Compose(path, {BasePath(), L"Uninstall\\", config.APPFolderName});
}

bool SetString(HKEY key, const wchar_t* name, const wchar_t* data)
{
    DWORD bytes = static_cast<DWORD>((wcslen(data) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const wchar_t* name, DWORD data)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) ==
           ERROR_SUCCESS;
}

// Bytes of the files below folder. A link or junction is not followed: what
// it names is not part of the installation.
unsigned long long FolderBytes(const wchar_t* folder)
{
    unsigned long long total = 0;
    ForEachEntry(folder, [&](const wchar_t* child, DWORD attributes) {
        if (child == nullptr || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return true;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            total += FolderBytes(child);
            return true;
        }
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExW(child, GetFileExInfoStandard, &data))
            total += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    });
    return total;
}

// The Programs list shows EstimatedSize in KB.
DWORD FolderKilobytes(const wchar_t* folder)
{
    unsigned long long kb = (FolderBytes(folder) + 1023) / 1024;
    return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kb);
}

// yyyymmdd of today's local date, as the Programs list reads InstallDate.
void LocalDate(wchar_t (&date)[9])
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    unsigned value = now.wYear * 10000u + now.wMonth * 100u + now.wDay;
    for (int i = 7; i >= 0; --i, value /= 10)
        date[i] = static_cast<wchar_t>(L'0' + value % 10);
    date[8] = L'\0';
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

    OwnedKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, runKey, 0, KEY_WRITE, key.Put()) != ERROR_SUCCESS)
    {
        LogLine({L"Run value NOT written: HKEY_LOCAL_MACHINE\\", runKey, L" cannot be opened", ViewText()});
        return false;
    }
    bool written = SetString(key.Get(), config.AppName, command);
    LogLine({written ? L"Run value written: HKEY_LOCAL_MACHINE\\" : L"Run value NOT written: HKEY_LOCAL_MACHINE\\",
             runKey, L", ", config.AppName, L" = ", command, ViewText()});
    if (!written)
        ShowFailureMessage(L"Fail to write the Run registry key!");
    return written;
}

bool WriteUninstallKey(const SetupConfig& config)
{
    wchar_t keyPath[kKeyChars];
    wchar_t uninstaller[MAX_PATH];
    wchar_t command[kKeyChars];
    wchar_t quietCommand[kKeyChars];
    if (!UninstallKeyPath(config, keyPath) || !Compose(uninstaller, {config.InstallPath, L"\\", kLayoutMark}) ||
        !ComposeCommandLine(command, uninstaller, L"delpkg") ||
        !ComposeCommandLine(quietCommand, uninstaller, L"delpkg quiet"))
    {
        LogLine({L"Programs-list entry NOT written: APPFolderName names no key of its own, or the key or its commands do not fit."});
        return false;
    }

    OwnedKey opened;
    const LSTATUS created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_WRITE, nullptr, opened.Put(), nullptr);
    if (created != ERROR_SUCCESS)
    {
        wchar_t code[16];
        LogLine({L"Programs-list entry NOT written: HKEY_LOCAL_MACHINE\\", keyPath, ViewText(),
                 L" cannot be made: error ", Decimal(static_cast<unsigned long>(created), code)});
        return false;
    }
    const HKEY key = opened.Get();

    // In this order; a failed write shows its message and ends the writes.
    const struct { const wchar_t* name; const wchar_t* data; const wchar_t* failure; } values[] = {
        {L"UninstallString", command, L"Fail to write the UninstallString registry key!"},
        {L"DisplayName", config.AppName, L"Fail to write the DisplayName registry key!"},
        {L"DisplayIcon", uninstaller, L"Fail to write the DisplayIcon registry key!"},
        {L"Publisher", config.CompanyName, nullptr},   // no message, and the writes go on
        {L"DisplayVersion", config.Version, L"Fail to write the DisplayVersion registry key!"},
    };
    bool complete = true;
    bool stopped = false;
    const wchar_t* failed = nullptr;   // the first value not written
    for (const auto& value : values)
    {
        if (SetString(key, value.name, value.data))
            continue;
        complete = false;
        if (failed == nullptr)
            failed = value.name;
        if (value.failure != nullptr)
        {
            ShowFailureMessage(value.failure);
            stopped = true;
            break;
        }
    }

    // What deployment tools and the Programs list read besides: the windowless
    // uninstall, where and when it was installed, its size, and no Change or
    // Repair button (both would only run the uninstaller). No message of
    // their own: a failure makes the registration incomplete.
    if (!stopped)
    {
        wchar_t date[9];
        LocalDate(date);
        const bool written[] = {
            SetString(key, L"QuietUninstallString", quietCommand),
            SetString(key, L"InstallLocation", config.InstallPath),
            SetString(key, L"InstallDate", date),
            SetDword(key, L"EstimatedSize", FolderKilobytes(config.InstallPath)),
            SetDword(key, L"NoModify", 1),
            SetDword(key, L"NoRepair", 1),
        };
        for (bool ok : written)
        {
            if (!ok && failed == nullptr)
                failed = L"one of QuietUninstallString, InstallLocation, InstallDate, EstimatedSize, NoModify, "
                         L"NoRepair";
            complete = complete && ok;
        }
    }
    // On disk before the run reports success: a deployment tool may check
    // the entry right after the exit code, or the machine may be turned off.
    if (RegFlushKey(key) != ERROR_SUCCESS)
    {
        complete = false;
        if (failed == nullptr)
            failed = L"the flush to the disk";
    }
    if (complete)
        LogLine({L"Programs-list entry written: HKEY_LOCAL_MACHINE\\", keyPath, ViewText(), L": ", config.AppName,
                 L", DisplayVersion ", config.Version, L", publisher ", config.CompanyName});
    else
        LogLine({L"Programs-list entry NOT complete: HKEY_LOCAL_MACHINE\\", keyPath, ViewText(), L": ", failed,
                 L" could not be written"});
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
    wchar_t keyPath[kKeyChars];
    if (UninstallKeyPath(config, keyPath))
    {
        const LSTATUS deleted = RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath);
        wchar_t code[16];
        if (deleted == ERROR_SUCCESS)
            LogLine({L"Programs-list entry removed: HKEY_LOCAL_MACHINE\\", keyPath, ViewText()});
        else if (deleted != ERROR_FILE_NOT_FOUND)
            LogLine({L"Programs-list entry NOT removed: HKEY_LOCAL_MACHINE\\", keyPath, ViewText(), L": error ",
                     Decimal(static_cast<unsigned long>(deleted), code)});
    }
    RemoveRunValue(config);
}

void RemoveRunValue(const SetupConfig& config)
{
    if (g_bIsNT6)
        return;
    OwnedKey key;
    wchar_t runKey[kKeyChars];
    if (config.AppName[0] != L'\0' && Compose(runKey, {BasePath(), L"Run"}) &&
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, runKey, 0, KEY_WRITE, key.Put()) == ERROR_SUCCESS &&
        RegDeleteValueW(key.Get(), config.AppName) == ERROR_SUCCESS)
        LogLine({L"Run value removed: HKEY_LOCAL_MACHINE\\", runKey, L", ", config.AppName, ViewText()});
}

bool IsRegistered(const SetupConfig& config)
{
    wchar_t keyPath[kKeyChars];
    OwnedKey key;
    return UninstallKeyPath(config, keyPath) &&
           RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

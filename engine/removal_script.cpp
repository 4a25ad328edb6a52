#include "engine/removal_script.h"

#include <sddl.h>
#include <shellapi.h>
#include <wchar.h>

#include "config/compose.h"

const wchar_t kRemovalScriptPath[] = L"c:\\KqUninst.bat";

namespace {

// The loop pauses about a second a pass and gives up after five minutes:
// long enough to outlast any uninstaller's exit, short enough never to
// burn a core or run forever.
constexpr const wchar_t* kPause = L"ping -n 2 127.0.0.1 >nul";
constexpr const wchar_t* kMaxPasses = L"300";

bool IsProgramFilesName(const wchar_t* begin, const wchar_t* end)
{
    const wchar_t* names[] = {L"Program Files", L"Program Files (x86)", L"Programme"};
    for (const wchar_t* name : names)
    {
        size_t length = wcslen(name);
        if (static_cast<size_t>(end - begin) == length && _wcsnicmp(begin, name, length) == 0)
            return true;
    }
    return false;
}

// Appends one line and its CR LF to the script; false when it does not fit.
bool AppendLine(wchar_t (&script)[kScriptChars], size_t& length, std::initializer_list<const wchar_t*> parts)
{
    wchar_t line[kScriptChars];
    if (!Compose(line, parts))
        return false;
    return ComposeInto(script + length, kScriptChars - length, {line, L"\r\n"}) &&
           (length += wcslen(script + length), true);
}

// Only Administrators and SYSTEM may change the script, and the user who
// writes it when that user is not an elevated administrator; everyone may
// read it. The command interpreter rereads a batch file while it runs, so
// anyone who could write to it could run commands as the uninstaller.
bool MakeScriptSecurity(PSECURITY_DESCRIPTOR& descriptor)
{
    wchar_t sddl[512] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)";
    BYTE adminSid[SECURITY_MAX_SID_SIZE];
    DWORD adminSize = sizeof(adminSid);
    BOOL isAdmin = FALSE;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, adminSid, &adminSize) ||
        !CheckTokenMembership(nullptr, adminSid, &isAdmin))
        return false;
    if (!isAdmin)
    {
        HANDLE token = nullptr;
        BYTE buffer[256];
        DWORD size = 0;
        wchar_t* userSid = nullptr;
        bool ok = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                  GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) &&
                  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &userSid);
        if (token != nullptr)
            CloseHandle(token);
        ok = ok && ComposeInto(sddl + wcslen(sddl), 512 - wcslen(sddl), {L"(A;;FA;;;", userSid, L")"});
        if (userSid != nullptr)
            LocalFree(userSid);
        if (!ok)
            return false;
    }
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr);
}

}  // namespace

bool IsRemovableInstallFolder(const wchar_t* path)
{
    // X:\ then path elements, each a plain name; the last two are a Program
    // Files name and the folder itself.
    if (!((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) || path[1] != L':' ||
        path[2] != L'\\')
        return false;
    const wchar_t* element = path + 3;
    const wchar_t* previous = nullptr;
    const wchar_t* previousEnd = nullptr;
    for (;;)
    {
        const wchar_t* end = wcschr(element, L'\\');
        size_t length = end != nullptr ? static_cast<size_t>(end - element) : wcslen(element);
        wchar_t name[MAX_PATH];
        if (length == 0 || length >= MAX_PATH)
            return false;
        wmemcpy(name, element, length);
        name[length] = L'\0';
        if (!IsPlainName(name))
            return false;
        if (end == nullptr)
            return previous != nullptr && IsProgramFilesName(previous, previousEnd);
        previous = element;
        previousEnd = end;
        element = end + 1;
    }
}

bool ComposeRemovalScript(const wchar_t* installPath, UINT codePage, char (&bytes)[2 * kScriptChars],
                          size_t& size)
{
    size = 0;
    if (!IsRemovableInstallFolder(installPath))
        return false;

    // The script works on the install folder's own drive, so that line 3
    // clears attributes below the install folder only.
    wchar_t drive[3] = {static_cast<wchar_t>(towlower(installPath[0])), L':', L'\0'};
    const wchar_t* dir = installPath;
    wchar_t script[kScriptChars];
    size_t length = 0;
    script[0] = L'\0';
    // The loop of lines 5 to 9 counts its passes, gives up after the last,
    // and pauses before every pass but the first.
    bool ok = AppendLine(script, length, {drive}) &&
              AppendLine(script, length, {L"cd \"", dir, L"\""}) &&
              AppendLine(script, length, {L"attrib /S /D -r"}) &&
              AppendLine(script, length, {L"cd \"", drive, L"\\\""}) &&
              AppendLine(script, length, {L"set KQ_PASSES=0"}) &&
              AppendLine(script, length, {L":DEL_DIR"}) &&
              AppendLine(script, length, {L"set /a KQ_PASSES+=1"}) &&
              AppendLine(script, length, {L"IF %KQ_PASSES% GTR ", kMaxPasses, L" GOTO DEL_DONE"}) &&
              AppendLine(script, length, {L"IF %KQ_PASSES% GTR 1 ", kPause}) &&
              AppendLine(script, length, {L"rd /s /q \"", dir, L"\\Uninstall\""}) &&
              AppendLine(script, length, {L"rd /s /q \"", dir, L"\""}) &&
              AppendLine(script, length, {L"IF EXIST \"", dir, L"\\Uninstall\\setup.exe\" GOTO DEL_DIR"}) &&
              AppendLine(script, length, {L"IF EXIST \"", dir, L"\\setup.ini\" GOTO DEL_DIR"}) &&
              AppendLine(script, length, {L":DEL_DONE"}) &&
              AppendLine(script, length, {L"rd \"", dir, L"\\Images\""}) &&
              AppendLine(script, length, {L"rd \"", dir, L"\\Translations\""}) &&
              AppendLine(script, length, {L"rd \"", dir, L"\""}) &&
              AppendLine(script, length, {L"del \"", kRemovalScriptPath, L"\""});
    if (!ok)
        return false;

    // Every character must have its exact form in the code page: a best-fit
    // substitute would name another folder.
    BOOL usedDefault = FALSE;
    int written = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, script, static_cast<int>(length), bytes,
                                      static_cast<int>(sizeof(bytes)), nullptr, &usedDefault);
    if (written <= 0 || usedDefault)
        return false;
    wchar_t back[kScriptChars];
    int read = MultiByteToWideChar(codePage, 0, bytes, written, back, kScriptChars);
    if (read != static_cast<int>(length) || wmemcmp(back, script, length) != 0)
        return false;
    size = static_cast<size_t>(written);
    return true;
}

void RunSelfRemovalScript(const SetupConfig& config)
{
    char bytes[2 * kScriptChars];
    size_t size = 0;
    if (!ComposeRemovalScript(config.InstallPath, GetOEMCP(), bytes, size))
        return;

    // Created new: an earlier file or link of that name goes first and is
    // never written through.
    DeleteFileW(kRemovalScriptPath);
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, FALSE};
    if (!MakeScriptSecurity(security.lpSecurityDescriptor))
        return;
    HANDLE file = CreateFileW(kRemovalScriptPath, GENERIC_WRITE, 0, &security, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    LocalFree(security.lpSecurityDescriptor);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    bool complete = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    CloseHandle(file);
    if (!complete)
    {
        DeleteFileW(kRemovalScriptPath);
        return;
    }

    // Started from the drive's root: the console keeps its starting folder
    // open, and a folder held open can never be removed.
    wchar_t root[4] = {config.InstallPath[0], L':', L'\\', L'\0'};
    ShellExecuteW(nullptr, L"open", kRemovalScriptPath, nullptr, root, SW_HIDE);
}

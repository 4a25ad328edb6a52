#include "engine/removal_script.h"

#include <sddl.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/files.h"

const wchar_t kRemovalScriptPath[] = L"c:\\KqUninst.bat";

namespace {

// The loop pauses about a second a pass and gives up after five minutes:
// long enough to outlast any uninstaller's exit, short enough never to
// burn a core or run forever.
constexpr const wchar_t* kPause = L"ping -n 2 127.0.0.1 >nul";
constexpr const wchar_t* kMaxPasses = L"300";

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

// Copies path with every % doubled, refusing a result that does not fit.
bool DoublePercentSigns(const wchar_t* path, wchar_t (&out)[2 * MAX_PATH])
{
    size_t length = 0;
    for (const wchar_t* p = path; *p != L'\0'; ++p)
    {
        wchar_t pair[3] = {*p, *p, L'\0'};
        if (*p != L'%')
            pair[1] = L'\0';
        if (!ComposeInto(out + length, 2 * MAX_PATH - length, {pair}))
        {
            out[0] = L'\0';
            return false;
        }
        length += wcslen(pair);
    }
    out[length] = L'\0';
    return true;
}

// Writes the script anew: an earlier file or link of that name goes first
// and is never written through.
bool WriteScript(const char* bytes, size_t size)
{
    DeleteFileW(kRemovalScriptPath);
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, FALSE};
    if (!MakeScriptSecurity(security.lpSecurityDescriptor))
        return false;
    HANDLE file = CreateFileW(kRemovalScriptPath, GENERIC_WRITE, 0, &security, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    LocalFree(security.lpSecurityDescriptor);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool complete = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    CloseHandle(file);
    return complete;
}

// Starts the script hidden, without waiting, through the command interpreter
// of the system folder (the file association and the COMSPEC variable are
// the user's to change) with AutoRun commands and delayed expansion off. It
// starts from the drive's root: the console keeps its starting folder open,
// and a folder held open can never be removed.
bool StartScript(wchar_t drive)
{
    wchar_t system[MAX_PATH];
    wchar_t interpreter[MAX_PATH];
    wchar_t commandLine[2 * MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !Compose(interpreter, {system, L"\\cmd.exe"}) ||
        !Compose(commandLine, {L"\"", interpreter, L"\" /d /v:off /c ", kRemovalScriptPath}))
        return false;
    wchar_t root[4] = {drive, L':', L'\\', L'\0'};
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(interpreter, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, root, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Deletes what it can of folder now and leaves the rest (a file in use, the
// running uninstaller) to be deleted at the next restart, files before their
// folders. Links are removed, never followed. False when something could be
// neither deleted nor scheduled.
bool RemoveTreeNowOrAtRestart(const wchar_t* folder, int depth)
{
    bool ok = depth <= 32;
    auto remove = [&](const wchar_t* child, DWORD attributes) {
        if (child == nullptr)
        {
            ok = false;
            return true;
        }
        if (IsPlainFolder(attributes))
        {
            ok &= RemoveTreeNowOrAtRestart(child, depth + 1);
            return true;
        }
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(child, attributes & ~FILE_ATTRIBUTE_READONLY);
        bool gone = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(child) : DeleteFileW(child);
        ok &= gone || MoveFileExW(child, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return true;
    };
    // A folder that cannot be listed is still removed or scheduled below; a
    // path too long to list is a failure.
    if (ok && ForEachEntry(folder, remove) == ERROR_BUFFER_OVERFLOW)
        ok = false;
    return (RemoveDirectoryW(folder) || MoveFileExW(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) && ok;
}

}  // namespace

bool IsRemovableInstallFolder(const wchar_t* path)
{
    // A folder of a Program Files folder (X:\ then plain names, the last
    // a Program Files name), the folder itself a plain name.
    const wchar_t* name = wcsrchr(path, L'\\');
    if (name == nullptr || name - path >= MAX_PATH)
        return false;
    wchar_t parent[MAX_PATH];
    wmemcpy(parent, path, static_cast<size_t>(name - path));
    parent[name - path] = L'\0';
    return IsProgramFilesFolder(parent) && IsPlainName(name + 1);
}

bool ComposeRemovalScript(const wchar_t* installPath, UINT codePage, char (&bytes)[2 * kScriptChars],
                          size_t& size)
{
    size = 0;
    if (!IsRemovableInstallFolder(installPath))
        return false;

    // The interpreter expands %...% in every line, quotes or not: each % of
    // the folder's name is written doubled so that every line names exactly
    // that folder. Quotes keep & ^ ( ) ; , = literal, and the interpreter is
    // started with delayed expansion off, which keeps ! literal.
    wchar_t dir[2 * MAX_PATH];
    if (!DoublePercentSigns(installPath, dir))
        return false;
    // The script works on the install folder's own drive and clears the
    // attributes below the folder it names in full: no line depends on a cd
    // that could fail and leave the script elsewhere.
    wchar_t drive[3] = {static_cast<wchar_t>(towlower(installPath[0])), L':', L'\0'};
    wchar_t script[kScriptChars];
    size_t length = 0;
    script[0] = L'\0';
    // The loop counts its passes, gives up after the last, and pauses before
    // every pass but the first.
    bool ok = AppendLine(script, length, {drive}) &&
              AppendLine(script, length, {L"cd \"", drive, L"\\\""}) &&
              AppendLine(script, length, {L"attrib -r \"", dir, L"\\*\" /S /D"}) &&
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
    // substitute would name another folder. UTF-8 has every character and
    // takes neither the best-fit flag nor the used-default answer.
    bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    int written = WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, script, static_cast<int>(length),
                                      bytes, static_cast<int>(sizeof(bytes)), nullptr,
                                      utf8 ? nullptr : &usedDefault);
    if (written <= 0 || usedDefault)
        return false;
    wchar_t back[kScriptChars];
    int read = MultiByteToWideChar(codePage, 0, bytes, written, back, kScriptChars);
    if (read != static_cast<int>(length) || wmemcmp(back, script, length) != 0)
        return false;
    size = static_cast<size_t>(written);
    return true;
}

bool ShortInstallFolder(const wchar_t* installPath, wchar_t (&out)[MAX_PATH])
{
    out[0] = L'\0';
    wchar_t shortPath[MAX_PATH];
    wchar_t parent[MAX_PATH];
    DWORD length = GetShortPathNameW(installPath, shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || wcslen(installPath) >= MAX_PATH)
        return false;
    // The folder's own short name beside its parent's long name, which the
    // install folder rule keeps to plain ASCII.
    const wchar_t* name = wcsrchr(shortPath, L'\\');
    GetFolderOfPath(installPath, parent);
    return name != nullptr && parent[0] != L'\0' && Compose(out, {parent, name + 1});
}

bool RemoveAtRestart(const wchar_t* folder)
{
    return RemoveTreeNowOrAtRestart(folder, 0);
}

void RunSelfRemovalScript(const SetupConfig& config)
{
    // Only our own folder: one that exists and holds the setup copy.
    const wchar_t* dir = config.InstallPath;
    if (!IsRemovableInstallFolder(dir) || !HoldsInstallation(dir))
        return;

    // A name the OEM code page cannot carry is named by its short form;
    // without one, what is left goes at the next restart.
    char bytes[2 * kScriptChars];
    size_t size = 0;
    wchar_t shortDir[MAX_PATH];
    if (!ComposeRemovalScript(dir, GetOEMCP(), bytes, size) &&
        !(ShortInstallFolder(dir, shortDir) && ComposeRemovalScript(shortDir, GetOEMCP(), bytes, size)))
    {
        RemoveAtRestart(dir);
        return;
    }
    if (!WriteScript(bytes, size) || !StartScript(dir[0]))
    {
        DeleteFileW(kRemovalScriptPath);
        RemoveAtRestart(dir);
    }
}

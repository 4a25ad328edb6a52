#include "engine/run/removal_script.h"

#include <sddl.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "engine/filesystem/path_links.h"
#include "engine/release/layout.h"
#include "engine/filesystem/folder_rights.h"
#include "engine/release/staged_release.h"
#include "engine/release/tagged_names.h"
#include "engine/report/setup_log.h"
#include "engine/filesystem/tree.h"

namespace {

// The loop pauses about a second a pass and gives up after five minutes:
// long enough to outlast any uninstaller's exit, short enough never to
// burn a core or run forever.
constexpr const wchar_t* kPauseArguments = L" -n 2 127.0.0.1 >nul";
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

// Writes the script at a name no one else can have made: created new, never
// through an earlier file or link, with the protected security descriptor.
bool WriteScript(const wchar_t* scriptPath, const char* bytes, size_t size)
{
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, FALSE};
    if (!MakeScriptSecurity(security.lpSecurityDescriptor))
        return false;
    HANDLE file = CreateFileW(scriptPath, GENERIC_WRITE, 0, &security, CREATE_NEW,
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
// the user's to change) with AutoRun commands and delayed expansion off and
// command extensions on (the registry can turn them off; the loop needs
// them). It starts from the drive's root: the console keeps its starting
// folder open, and a folder held open can never be removed.
bool StartScript(const wchar_t* systemFolder, const wchar_t* scriptPath)
{
    wchar_t interpreter[MAX_PATH];
    wchar_t commandLine[2 * MAX_PATH];
    // /s takes off exactly the outer pair of quotes. A % would be expanded
    // in the command line itself.
    if (wcspbrk(scriptPath, L"%\"") != nullptr || !Compose(interpreter, {systemFolder, L"\\cmd.exe"}) ||
        !Compose(commandLine, {L"\"", interpreter, L"\" /d /e:on /v:off /s /c \"\"", scriptPath, L"\"\""}))
        return false;
    wchar_t root[4] = {scriptPath[0], L':', L'\\', L'\0'};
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

bool SystemFolder(wchar_t (&out)[MAX_PATH])
{
    UINT length = GetSystemDirectoryW(out, MAX_PATH);
    return length > 0 && length < MAX_PATH;
}

}  // namespace

bool ComposeScriptPath(const wchar_t* folder, wchar_t (&out)[MAX_PATH])
{
    return Compose(out, {folder, L".bat"});
}

bool ComposeRemovalScript(const wchar_t* folder, const wchar_t* systemFolder, UINT codePage,
                          char (&bytes)[2 * kScriptChars], size_t& size)
{
    size = 0;
    wchar_t scriptPath[MAX_PATH];
    if (!IsRemovableInstallFolder(folder) || !ComposeScriptPath(folder, scriptPath))
        return false;

    // The interpreter expands %...% in every line, quotes or not: each % of
    // a name is written doubled so that every line names exactly that
    // folder, script or program. Quotes keep & ^ ( ) ; , = literal, and the
    // interpreter is started with delayed expansion off, which keeps !
    // literal.
    wchar_t dir[2 * MAX_PATH];
    wchar_t script[2 * MAX_PATH];
    wchar_t system[2 * MAX_PATH];
    if (!DoublePercentSigns(folder, dir) || !DoublePercentSigns(scriptPath, script) ||
        !DoublePercentSigns(systemFolder, system) || systemFolder[0] == L'\0')
        return false;
    // The script works on the folder's own drive and clears the attributes
    // below the folder it names in full: no line depends on a cd that could
    // fail and leave the script elsewhere. attrib and ping are named in full:
    // a program of their name in the drive's root or on the PATH is not ours.
    wchar_t drive[3] = {static_cast<wchar_t>(towlower(folder[0])), L':', L'\0'};
    wchar_t text[kScriptChars];
    size_t length = 0;
    text[0] = L'\0';
    // The loop counts its passes, gives up after the last, and pauses before
    // every pass but the first. Everything in the folder is ours: it loops
    // until the folder has gone, that is, until the uninstaller has ended.
    bool ok = AppendLine(text, length, {drive}) &&
              AppendLine(text, length, {L"cd \"", drive, L"\\\""}) &&
              AppendLine(text, length, {L"\"", system, L"\\attrib.exe\" -r \"", dir, L"\\*\" /S /D"}) &&
              AppendLine(text, length, {L"set KQ_PASSES=0"}) &&
              AppendLine(text, length, {L":DEL_DIR"}) &&
              AppendLine(text, length, {L"set /a KQ_PASSES+=1"}) &&
              AppendLine(text, length, {L"IF %KQ_PASSES% GTR ", kMaxPasses, L" GOTO DEL_DONE"}) &&
              AppendLine(text, length, {L"IF %KQ_PASSES% GTR 1 \"", system, L"\\ping.exe\"", kPauseArguments}) &&
              AppendLine(text, length, {L"rd /s /q \"", dir, L"\""}) &&
              AppendLine(text, length, {L"IF EXIST \"", dir, L"\" GOTO DEL_DIR"}) &&
              AppendLine(text, length, {L":DEL_DONE"}) &&
              AppendLine(text, length, {L"del \"", script, L"\""});
    if (!ok)
        return false;

    // Every character must have its exact form in the code page: a best-fit
    // substitute would name another folder. UTF-8 has every character and
    // takes neither the best-fit flag nor the used-default answer.
    bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    int written = WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text, static_cast<int>(length),
                                      bytes, static_cast<int>(sizeof(bytes)), nullptr,
                                      utf8 ? nullptr : &usedDefault);
    if (written <= 0 || usedDefault)
        return false;
    wchar_t back[kScriptChars];
    int read = MultiByteToWideChar(codePage, 0, bytes, written, back, kScriptChars);
    if (read != static_cast<int>(length) || wmemcmp(back, text, length) != 0)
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

namespace {

// True when folder, or a folder below it, may be changed by others than the
// system, or holds a link or an entry that cannot be read.
bool OthersMayChangeBelow(const wchar_t* folder, int depth)
{
    if (depth > kMaxTreeDepth || !OnlySystemMayChangeFolder(folder))
        return true;
    bool may = false;
    ForEachEntry(folder, [&](const wchar_t* child, DWORD attributes) {
        may = child == nullptr || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
              (IsPlainFolder(attributes) && OthersMayChangeBelow(child, depth + 1));
        return !may;
    });
    return may;
}

}  // namespace

RemovalHandOver HandOverRemoval(const wchar_t* aside, const wchar_t* ownProgram)
{
    const wchar_t* name = wcsrchr(aside, L'\\');
    if (!IsRemovableInstallFolder(aside) || name == nullptr || !IsTagged(name + 1, Tag::Removal))
        return RemovalHandOver::Failed;
    DWORD attributes = GetFileAttributesW(aside);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return RemovalHandOver::Removed;
    if (!IsPlainFolder(attributes))
        return RemovalHandOver::Failed;

    // What can go goes now. What is left is either the running program's own
    // file (ownProgram), which the script removes once it has ended, or held
    // by another program, which only the restart can take. The identity
    // stays with the program's own file, for the script: a run ended before
    // the script starts leaves a folder that still tells whose it is, which
    // the next run finishes removing.
    bool othersHold = false;
    bool ownLeft = false;
    RemoveReleaseFolder(aside, false);
    if (!PathExists(aside))
        return RemovalHandOver::Removed;
    wchar_t identity[MAX_PATH];
    if (!Compose(identity, {aside, L"\\", kLayoutIdentity}))
        return RemovalHandOver::Failed;
    ForEachFileBelow(aside, [&](const wchar_t* path, const wchar_t*, DWORD) {
        bool own = ownProgram != nullptr && ownProgram[0] != L'\0' && _wcsicmp(path, ownProgram) == 0;
        if (_wcsicmp(path, identity) == 0)
            return true;
        ownLeft |= own;
        othersHold |= !own;
        LogLine({own ? L"Left for the script, this program's own: " : L"Held by another program: ", path});
        return true;
    });

    // The script runs after setup has ended and deletes by path: where
    // others may change a folder of what is left, a link made there
    // meanwhile would lead it elsewhere. The restart's rules decide then.
    const bool othersMayChange = ownLeft && !othersHold && OthersMayChangeBelow(aside, 0);
    if (othersMayChange)
        LogLine({L"No removal script: others than the system may change a folder left in ", aside});
    if (ownLeft && !othersHold && !othersMayChange)
    {
        // A name the OEM code page cannot carry is named by its short form.
        char bytes[2 * kScriptChars];
        size_t size = 0;
        wchar_t system[MAX_PATH];
        wchar_t shortDir[MAX_PATH];
        wchar_t scriptPath[MAX_PATH];
        const wchar_t* named = aside;
        bool composed = SystemFolder(system) && ComposeRemovalScript(aside, system, GetOEMCP(), bytes, size);
        if (!composed && ShortInstallFolder(aside, shortDir) &&
            ComposeRemovalScript(shortDir, system, GetOEMCP(), bytes, size))
        {
            composed = true;
            named = shortDir;
        }
        if (composed && ComposeScriptPath(named, scriptPath) && WriteScript(scriptPath, bytes, size))
        {
            if (StartScript(system, scriptPath))
            {
                // A backstop for a script that never finishes (a restart
                // while it waits): the restart removes the moved-aside
                // folder, and only it, whatever the script managed.
                LogLine({L"The removal script removes what is left of ", aside,
                         L" once setup has ended; should it not finish, the next restart does (a backstop: "
                         L"nothing waits for a restart)."});
                // The identity stays until the rest has gone: a script
                // that never ran leaves a folder that still tells whose it
                // is, which a later run finishes removing.
                RemoveReleaseFolder(aside, true, nullptr, AtRestart::Backstop);
                return RemovalHandOver::Script;
            }
            DeleteFileW(scriptPath);
        }
    }
    // What is left goes at the restart, the identity last; what may go
    // neither now nor then (a link that cannot be removed as itself) keeps
    // the identity too, for the run that finishes the removal.
    if (!RemoveReleaseFolder(aside, true))
        return RemovalHandOver::Failed;
    return PathExists(aside) ? RemovalHandOver::Restart : RemovalHandOver::Removed;
}

bool OwnProgramIn(const wchar_t* installPath, const wchar_t* aside, wchar_t (&out)[MAX_PATH])
{
    out[0] = L'\0';
    wchar_t module[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const wchar_t* below = length > 0 && length < MAX_PATH ? PathBelow(module, installPath) : nullptr;
    return below != nullptr && Compose(out, {aside, below});
}

bool WithHandOver(bool complete, RemovalHandOver handOver, const wchar_t* aside, SetupOutcome& outcome)
{
    if (handOver == RemovalHandOver::Restart)
        outcome.restartNeeded = true;
    if (handOver == RemovalHandOver::Failed && complete)
        return Fail(outcome, FailureReason::FolderInUse, aside);
    return complete && handOver != RemovalHandOver::Failed;
}

bool FinishRemoval(const wchar_t* installPath, const wchar_t* aside, bool complete, SetupOutcome& outcome)
{
    RemovalHandOver handOver = RemovalHandOver::Removed;
    if (aside[0] != L'\0')
    {
        wchar_t own[MAX_PATH];
        OwnProgramIn(installPath, aside, own);
        handOver = HandOverRemoval(aside, own);
    }
    // In the order of RemovalHandOver.
    static const wchar_t* const kWhatBecameOfIt[] = {
        L"The install folder is removed.",
        L"The rest of the install folder goes once setup has ended.",
        L"The rest of the install folder is deleted at the next restart.",
        L"Part of the install folder could not be removed.",
    };
    LogLine({kWhatBecameOfIt[static_cast<int>(handOver)]});
    return WithHandOver(complete, handOver, aside, outcome);
}

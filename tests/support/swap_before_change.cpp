/*
 * Runs inside setup's wrapped calls. It finds the install folder and its tagged siblings, moves
 * each real copy of the chosen subfolder aside, puts a Unix link to the decoy in its place, then
 * signals the test. It calls the linker's __real_ entry points so that its own moves and process
 * starts do not go through the wrapper again.
 */
#include "tests/support/swap_before_change.h"

#include <windows.h>

#include <string>

#include "engine/release/tagged_names.h"
#include "tests/support/crash_points.h"
#include "tests/support/unix_path.h"

extern "C" {
BOOL WINAPI __real_MoveFileExW(LPCWSTR, LPCWSTR, DWORD);
BOOL WINAPI __real_CreateProcessW(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                  LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
}

namespace {

std::wstring Env(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = L"";
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    // Empty when the variable is unset or too long for the buffer.
    return length > 0 && length < MAX_PATH ? value : L"";
}

bool IsRealFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A reparse point does not count, so a folder already swapped for a link is left alone.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::wstring Wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // length counts the terminating null, so the string holds one character less.
    std::wstring wide(length > 1 ? length - 1 : 0, L'\0');
    if (length > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], length);
    return wide;
}

// A Unix symbolic link at link to target, made by /bin/ln through drive Z:.
// Wine hands back no handle that tells the end of a Unix program: the link
// is awaited (at most 30 s).
bool MakeLink(const std::wstring& link, const std::wstring& target)
{
    std::string unixLink, unixTarget;
    if (!UnixPath(link, unixLink) || !UnixPath(target, unixTarget))
        return false;
    std::wstring command = L"/bin/ln -s \"" + Wide(unixTarget) + L"\" \"" + Wide(unixLink) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!__real_CreateProcessW(L"Z:\\bin\\ln", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        return false;
    // Polls every 20 ms until the link shows, which is at most 1500 rounds.
    for (int waited = 0; GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 20)
    {
        if (waited >= 30000)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace

void SwapFolderForLink()
{
    const std::wstring install = Env(L"SETUP_SWAP_INSTALL_DIR");
    const std::wstring below = Env(L"SETUP_SWAP_FOLDER");
    const std::wstring decoy = Env(L"SETUP_SWAP_DECOY");
    const size_t slash = install.rfind(L'\\');
    if (!install.empty() && !below.empty() && !decoy.empty() && slash != std::wstring::npos)
    {
        // The install folder and every tagged folder beside it.
        const std::wstring parent = install.substr(0, slash);
        // At most 16 roots: the install folder plus up to 15 tagged siblings; any beyond that are
        // not looked at.
        std::wstring roots[16] = {install};
        size_t count = 1;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((parent + L"\\*").c_str(), &found);
        for (bool more = search != INVALID_HANDLE_VALUE; more && count < 16; more = FindNextFileW(search, &found))
        {
            if (IsAnyTagged(found.cFileName))
                roots[count++] = parent + L"\\" + found.cFileName;
        }
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        int swapped = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const std::wstring folder = roots[i] + L"\\" + below;
            if (!IsRealFolder(folder))
                continue;
            // k counts only the folders swapped in this call, so the first goes to
            // <decoy>~swapped1 and the second to <decoy>~swapped2.
            const std::wstring aside = decoy + L"~swapped" + std::to_wstring(++swapped);
            // A link is made only where the move freed the name; after a failed move the folder
            // stays as it was.
            if (__real_MoveFileExW(folder.c_str(), aside.c_str(), 0))
                MakeLink(folder, decoy);
        }
    }
    // Set even when the variables are missing or nothing was swapped. If the test made no event,
    // nothing is signalled.
    HANDLE reached = OpenEventW(EVENT_MODIFY_STATE, FALSE, kSwapReachedEvent);
    if (reached != nullptr)
    {
        SetEvent(reached);
        CloseHandle(reached);
    }
}

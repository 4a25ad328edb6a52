/*
 * Test helpers on the Windows side. They start programs and watch their windows, and they read,
 * write, copy, compare and remove files and trees. They also wait for removals to end, make and
 * remove Unix links under Wine, read the registry, services and pending renames, capture the
 * screen to BMP and set folder security. Most failures come back as false, empty, zero or a
 * negative code rather than an exception. The waits poll with Sleep and compare GetTickCount
 * differences in unsigned arithmetic, which stays right across a tick wrap. TreeSnapshot feeds
 * SnapshotChanges, CaptureScreen feeds SaveBmp, and the Unix link helpers rest on UnixPath.
 */
#include "tests/support/windows_side.h"

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <string.h>

#include <algorithm>

#include "tests/support/unix_path.h"

// An unset variable leaves the buffer empty, and a value of 1024 characters or more also gives an
// empty string.
std::wstring Env(const wchar_t* name)
{
    wchar_t value[1024] = L"";
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length < 1024 ? value : L"";
}

namespace {

// Carries the process id and the output list through the single LPARAM of EnumWindows.
struct WindowWatch
{
    DWORD processId;
    std::vector<std::wstring>* seen;
};

// Always returns TRUE so enumeration goes on. Notes each top-level window of the watched process
// once, as class, quoted title and visibility, for example Button "OK" visible. Class and title
// are cut at 127 and 255 characters.
BOOL CALLBACK NoteWindowOfProcess(HWND window, LPARAM parameter)
{
    auto* watch = reinterpret_cast<WindowWatch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != watch->processId)
        return TRUE;
    wchar_t className[128] = L"";
    wchar_t title[256] = L"";
    GetClassNameW(window, className, 128);
    GetWindowTextW(window, title, 256);
    std::wstring seen = std::wstring(className) + L" \"" + title + L"\"" +
                        (IsWindowVisible(window) ? L" visible" : L" hidden");
    if (std::find(watch->seen->begin(), watch->seen->end(), seen) == watch->seen->end())
        watch->seen->push_back(seen);
    return TRUE;
}

// Starts commandLine and waits for it, looking every few milliseconds for
// top-level windows of its process when windows is given. Returns its exit
// code, -1 when it could not start, -2 when it did not end in time.
long RunAndWatch(const std::wstring& commandLine, DWORD timeoutMs, std::vector<std::wstring>* windows)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    long result = -2;
    // When watching, the first wait is zero so the loop can note windows at once; otherwise the
    // whole timeout is spent here.
    DWORD waited = windows != nullptr ? WaitForSingleObject(process.hProcess, 0)
                                      : WaitForSingleObject(process.hProcess, timeoutMs);
    if (windows != nullptr)
    {
        WindowWatch watch = {process.dwProcessId, windows};
        const DWORD start = GetTickCount();
        // Between looks the process gets 5 ms to end. The loop stops when it ends or when
        // timeoutMs has passed.
        for (; waited == WAIT_TIMEOUT && GetTickCount() - start < timeoutMs;
             waited = WaitForSingleObject(process.hProcess, 5))
            EnumWindows(NoteWindowOfProcess, reinterpret_cast<LPARAM>(&watch));
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);   // a window waiting for an answer that never comes
    }
    // The exit code is read only when the process ended; a timeout keeps -2. Without watching, a
    // process that timed out is not ended; only its handles are closed.
    if (waited == WAIT_OBJECT_0)
    {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result = static_cast<long>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

}  // namespace

long RunAndWait(const std::wstring& commandLine, DWORD timeoutMs)
{
    return RunAndWatch(commandLine, timeoutMs, nullptr);
}

long RunWatchingWindows(const std::wstring& commandLine, std::vector<std::wstring>& windows, DWORD timeoutMs)
{
    return RunAndWatch(commandLine, timeoutMs, &windows);
}

// True for files and folders alike; a path whose attributes cannot be read counts as absent.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadBytes(const std::wstring& path, std::string& bytes)
{
    // Asks for every share mode so the open does not clash with another process that holds the
    // file for writing or deleting. An empty file gives true with bytes empty. A read error part
    // way ends the loop and still answers true with what was read so far.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return true;
}

bool SameBytes(const std::wstring& a, const std::wstring& b)
{
    std::string x, y;
    // Two missing or unreadable files are not the same, since the answer needs both reads to
    // succeed.
    return ReadBytes(a, x) && ReadBytes(b, y) && x == y;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS replaces any existing file; ok holds only when every byte was written.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

// A missing folder gives an empty list. The sort compares wchar_t values, so upper-case names come
// before lower-case ones.
std::vector<std::wstring> ListFolder(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::wstring, DWORD> TreeSnapshot(const std::wstring& folder, const std::vector<std::wstring>& skip)
{
    std::map<std::wstring, DWORD> entries;
    for (const std::wstring& name : ListFolder(folder))
    {
        std::wstring path = folder + L"\\" + name;
        // skip holds full paths, compared without regard to case. Skipping a folder leaves out its
        // whole subtree.
        if (std::any_of(skip.begin(), skip.end(), [&](const std::wstring& s) { return _wcsicmp(s.c_str(), path.c_str()) == 0; }))
            continue;
        DWORD attributes = GetFileAttributesW(path.c_str());
        // Only the read-only, hidden, system and directory bits are kept, so other attribute
        // changes do not show. An entry that vanished between listing and reading gets
        // INVALID_FILE_ATTRIBUTES masked, which is all four bits.
        entries[path] = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_DIRECTORY);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            auto below = TreeSnapshot(path, skip);
            entries.insert(below.begin(), below.end());
        }
    }
    return entries;
}

std::vector<std::wstring> SnapshotChanges(const std::map<std::wstring, DWORD>& before,
                                          const std::map<std::wstring, DWORD>& after)
{
    std::vector<std::wstring> changes;
    // Lists, in path order, every path of before that went or changed its kept bits, then every
    // new path of after. The list stops at 20 lines.
    for (const auto& entry : before)
    {
        auto now = after.find(entry.first);
        if (now == after.end())
            changes.push_back(L"gone: " + entry.first);
        else if (now->second != entry.second)
            changes.push_back(L"attributes changed: " + entry.first);
    }
    for (const auto& entry : after)
    {
        if (before.count(entry.first) == 0)
            changes.push_back(L"new: " + entry.first);
    }
    if (changes.size() > 20)
        changes.resize(20);
    return changes;
}

testing::AssertionResult WaitGone(const std::wstring& path, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // Polls every 100 ms. At the deadline, the message lists what a remaining folder still holds.
    while (Exists(path))
    {
        if (GetTickCount() - start >= timeoutMs)
        {
            auto failure = testing::AssertionFailure()
                           << "waited " << timeoutMs << " ms for " << testing::PrintToString(path) << " to go; ";
            if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
                failure << "the folder still holds " << testing::PrintToString(ListFolder(path));
            else
                failure << "it is still there";
            return failure;
        }
        Sleep(100);
    }
    return testing::AssertionSuccess();
}

std::vector<std::wstring> RemovalLeftovers(const std::wstring& installDir)
{
    std::vector<std::wstring> leftovers;
    // The removal folders are the entries beside installDir whose names start with ~rm. If
    // installDir has no backslash, the whole string is taken as the parent.
    const std::wstring parent = installDir.substr(0, installDir.rfind(L'\\'));
    for (const std::wstring& name : ListFolder(parent))
    {
        if (name.compare(0, 3, L"~rm") == 0)
            leftovers.push_back(parent + L"\\" + name);
    }
    return leftovers;
}

testing::AssertionResult WaitRemovalDone(const std::wstring& installDir, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // Lists again every 100 ms. Succeeds at once when nothing is left; on timeout it reports the
    // last list.
    for (std::vector<std::wstring> left; !(left = RemovalLeftovers(installDir)).empty(); Sleep(100))
    {
        if (GetTickCount() - start >= timeoutMs)
            return testing::AssertionFailure() << "waited " << timeoutMs << " ms for the removals beside "
                                               << testing::PrintToString(installDir) << " to end; left: "
                                               << testing::PrintToString(left);
    }
    return testing::AssertionSuccess();
}

namespace {

// Starts a Unix program (Wine starts one named by its path on drive Z:) and
// waits, at most timeoutMs, until done() holds: no handle tells its end.
template <typename Done>
bool RunUnixUntil(const wchar_t* program, const std::string& line, Done done, DWORD timeoutMs = 30000)
{
    // Each byte becomes one wchar_t, which keeps ASCII text as it is.
    std::wstring command(line.begin(), line.end());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // The handles Wine gives back for a Unix program are not its own: closing
    // them closes other handles of this process (the registry's cached
    // HKEY_CURRENT_USER among them). They are left alone.
    for (DWORD waited = 0; !done(); waited += 50)
    {
        // done is checked before each 50 ms sleep, so a condition that already holds returns at
        // once. The default 30000 ms allows 600 rounds.
        if (waited >= timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

}  // namespace

bool MakeUnixLink(const std::wstring& link, const std::wstring& target)
{
    std::string unixLink, unixTarget;
    if (!UnixPath(link, unixLink) || !UnixPath(target, unixTarget))
        return false;
    // Success needs the link to show up. When target is a folder, the link must also show as a
    // reparse point, so a plain folder at link's name does not pass. For a file target, appearing
    // is enough.
    return RunUnixUntil(L"Z:\\bin\\ln", "/bin/ln -s \"" + unixTarget + "\" \"" + unixLink + "\"",
                        [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; }) &&
           ((GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0);
}

bool RemoveUnixLink(const std::wstring& link)
{
    // Wine follows a link for RemoveDirectoryW and MoveFileExW.
    std::string unixLink;
    if (!UnixPath(link, unixLink))
        return false;
    // Judged by a search on the link's own name rather than by reading its attributes.
    auto gone = [&] {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(link.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        return search == INVALID_HANDLE_VALUE;
    };
    // The result is whether the name went away within the default 30 s.
    return RunUnixUntil(L"Z:\\bin\\rm", "/bin/rm -f \"" + unixLink + "\"", gone);
}

bool CopyTree(const std::wstring& from, const std::wstring& to)
{
    // An existing target folder is used as it is.
    if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    bool ok = true;
    for (const std::wstring& name : ListFolder(from))
    {
        std::wstring source = from + L"\\" + name;
        std::wstring target = to + L"\\" + name;
        // Writing ok = X && ok puts the copy first, so every entry is tried even after a failure.
        // The result is false if any copy failed. Existing files are overwritten.
        if (GetFileAttributesW(source.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyTree(source, target) && ok;
        else
            ok = CopyFileW(source.c_str(), target.c_str(), FALSE) && ok;
    }
    return ok;
}

bool RemoveTree(const std::wstring& folder)
{
    for (const std::wstring& name : ListFolder(folder))
    {
        std::wstring path = folder + L"\\" + name;
        // Attributes are cleared first so read-only entries can be deleted. Failures on single
        // entries are not reported; the answer is only whether the folder itself is gone.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(path);
        else
            DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
    return !Exists(folder);
}

HWND WaitForWindow(const wchar_t* title, DWORD timeoutMs)
{
    for (DWORD waited = 0;; waited += 50)
    {
        // Matches the exact title of any top-level window, of any class. The check comes before
        // the deadline test, so a timeout of 0 still looks once.
        if (HWND window = FindWindowW(nullptr, title))
            return window;
        if (waited >= timeoutMs)
            return nullptr;
        Sleep(50);
    }
}

HANDLE StartProgram(const std::wstring& commandLine)
{
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    // The caller owns the process handle and must close it; null when the program could not start.
    CloseHandle(process.hThread);
    return process.hProcess;
}

HANDLE StartHungWindow(const std::wstring& title, const std::wstring& copyAt)
{
    // With copyAt, the helper is first copied there, overwriting any file, and run under that path
    // and name.
    const std::wstring program = copyAt.empty() ? HelperPath(L"hung_window.exe") : copyAt;
    if (!copyAt.empty() && !CopyFileW(HelperPath(L"hung_window.exe").c_str(), copyAt.c_str(), FALSE))
        return nullptr;
    // The arguments are the title and 120 seconds of life.
    HANDLE process = StartProgram(L"\"" + program + L"\" \"" + title + L"\" 120");
    if (process == nullptr)
        return nullptr;
    if (title == L"-")
    {
        // No window to wait for: a moment for the program to have started.
        WaitForInputIdle(process, 2000);
        Sleep(500);
        return process;
    }
    // If no window appears within 60 s, the program is ended and the result is null.
    if (WaitForWindow(title.c_str(), 60000) == nullptr)
    {
        TerminateProcess(process, 1);
        CloseHandle(process);
        return nullptr;
    }
    return process;
}

void EndHungWindow(HANDLE process)
{
    // process is closed here and must not be used afterwards.
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
}

namespace {

template <typename Action>
int ForEachProcess(const wchar_t* exeName, Action action)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    {
        // Matches the executable file name regardless of case. A failed snapshot also gives 0.
        if (lstrcmpiW(entry.szExeFile, exeName) == 0)
        {
            ++count;
            action(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return count;
}

}  // namespace

int CountProcesses(const wchar_t* exeName)
{
    return ForEachProcess(exeName, [](DWORD) {});
}

void EndProcesses(const wchar_t* exeName)
{
    ForEachProcess(exeName, [](DWORD pid) {
        // Processes that cannot be opened are counted by ForEachProcess but not ended. Each ended
        // process is waited on for up to 5 s.
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid))
        {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    });
}

bool ReadRegString(HKEY root, const std::wstring& key, const std::wstring& name, std::wstring& value, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return false;
    wchar_t data[2048] = L"";
    // One wchar_t is held back so a terminator can follow the data even when the stored string has
    // none. Example: ab stored without a null gives size 4, and data[2] becomes the null. A value
    // larger than the buffer fails and answers false.
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    LONG result = RegQueryValueExW(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    // Only REG_SZ is accepted; REG_EXPAND_SZ and other types answer false.
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return false;
    data[size / sizeof(wchar_t)] = L'\0';
    value = data;
    return true;
}

bool ReadRegDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& value, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return false;
    DWORD size = sizeof(value);
    DWORD type = 0;
    LONG result = RegQueryValueExW(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(opened);
    // false for a missing value or another type, and value may have been overwritten even then.
    return result == ERROR_SUCCESS && type == REG_DWORD;
}

bool RegKeyExists(HKEY root, const std::wstring& key, REGSAM view)
{
    HKEY opened = nullptr;
    // view can add KEY_WOW64_32KEY or KEY_WOW64_64KEY to pick a registry view, as in the other
    // readers.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

}  // namespace

std::vector<std::wstring> PendingDeletions()
{
    std::vector<std::wstring> sources;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return sources;
    // Pairs of names, source then target, each ending with its null; the
    // list ends with one more. Two nulls are kept after what was read, so a
    // value cut short still ends.
    DWORD size = 0;
    std::vector<wchar_t> data;
    if (RegQueryValueExW(key, kPendingRenames, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS)
    {
        data.assign(size / sizeof(wchar_t) + 2, L'\0');
        if (RegQueryValueExW(key, kPendingRenames, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS)
            data.clear();
    }
    RegCloseKey(key);
    // end comes from the size the second query reported, so the two extra nulls lie beyond it.
    const wchar_t* end = data.data() + (data.empty() ? 0 : size / sizeof(wchar_t));
    for (const wchar_t* p = data.data(); p < end && *p != L'\0';)
    {
        const wchar_t* target = p + wcslen(p) + 1;
        // Only pairs whose target is empty, the deletions, are kept. Example: A, empty, B, C, end
        // gives A, and the rename of B to C is skipped.
        if (target < end && *target == L'\0')
            sources.push_back(p);
        p = target + wcslen(target) + 1;
    }
    return sources;
}

void ClearPendingDeletions()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS)
    {
        // Removes the whole value, so scheduled renames go along with the deletions.
        RegDeleteValueW(key, kPendingRenames);
        RegCloseKey(key);
    }
}

// Share mode 0 shuts every other open out while the file is held. When the open fails, the handle
// is INVALID_HANDLE_VALUE.
HeldFile::HeldFile(const std::wstring& path)
    : m_handle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
{
}

std::string HeldFile::Read(DWORD most) const
{
    std::string bytes(most, '\0');
    DWORD got = 0;
    // Reads from the start on each call, at most `most` bytes; any failure gives an empty string.
    if (!Held() || SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(m_handle, &bytes[0], most, &got, nullptr))
        got = 0;
    bytes.resize(got);
    return bytes;
}

void HeldFile::Release()
{
    // A second call finds INVALID_HANDLE_VALUE and closes nothing.
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

TempFolder::TempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    // The name joins the process id and a counter shared by all TempFolders of the process. An
    // existing name is passed over by trying the next number, e.g. setup-test-1234-1, then
    // setup-test-1234-2.
    do
    {
        m_path = std::wstring(temp) + L"setup-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++counter);
    } while (!CreateDirectoryW(m_path.c_str(), nullptr));
    // The trailing backslash lets Write append a bare name.
    m_path += L"\\";
}

TempFolder::~TempFolder()
{
    // The trailing backslash is dropped before calling RemoveTree.
    RemoveTree(m_path.substr(0, m_path.size() - 1));
}

std::wstring TempFolder::Write(const std::wstring& name, const std::string& bytes) const
{
    std::wstring path = m_path + name;
    // WriteBytes' result is not checked; the path comes back either way.
    WriteBytes(path, bytes);
    return path;
}

bool ReadShortcut(const std::wstring& linkPath, std::wstring& target, std::wstring& arguments)
{
    // COM is started here and undone only if this call's CoInitialize succeeded. S_FALSE counts as
    // success and is balanced; a failure such as a different apartment mode is not.
    HRESULT init = CoInitialize(nullptr);
    bool ok = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))))
    {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        {
            wchar_t path[MAX_PATH] = L"";
            wchar_t args[1024] = L"";
            // SLGP_RAWPATH returns the stored path without expanding environment strings. target
            // and arguments are set even when a step fails.
            ok = SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ)) &&
                 SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                 SUCCEEDED(link->GetArguments(args, 1024));
            target = path;
            arguments = args;
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return ok;
}

std::wstring SpecialFolderPath(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    // FALSE asks not to create the folder; on failure the path is empty.
    SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
    return path;
}

namespace {

// The names of key's values, or of its subkeys; sorted.
std::vector<std::wstring> RegNames(HKEY root, const std::wstring& key, REGSAM view, bool subkeys)
{
    std::vector<std::wstring> names;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[512];
        DWORD length = 512;
        // Enumerates from index 0 until the first status other than success. A missing key gives
        // an empty list.
        LONG status = subkeys ? RegEnumKeyExW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr)
                              : RegEnumValueW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(opened);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::wstring> RegValueNames(HKEY root, const std::wstring& key, REGSAM view)
{
    return RegNames(root, key, view, false);
}

std::vector<std::wstring> RegSubkeyNames(HKEY root, const std::wstring& key, REGSAM view)
{
    return RegNames(root, key, view, true);
}

DWORD ServiceState(const wchar_t* name)
{
    // 0 means no manager or no such service; otherwise the result is one of the SERVICE_*
    // current-state values.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return 0;
    DWORD state = 0;
    if (SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_STATUS))
    {
        SERVICE_STATUS status = {};
        if (QueryServiceStatus(service, &status))
            state = status.dwCurrentState;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return state;
}

void DeleteServiceIfPresent(const wchar_t* name)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return;
    if (SC_HANDLE service = OpenServiceW(manager, name, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE))
    {
        SERVICE_STATUS status = {};
        // Asks the service to stop, then makes up to 50 checks 100 ms apart (5 s) for
        // SERVICE_STOPPED. The service is deleted whether or not it stopped.
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        for (int i = 0; i < 50 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
            Sleep(100);
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

std::wstring HelperPath(const wchar_t* exe)
{
    std::wstring path = Env(L"TEST_HELPER_DIR");
    // TEST_HELPER_DIR may use forward slashes. If it is unset, the result is a backslash followed
    // by exe.
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path + L"\\" + exe;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = L"";
    DWORD_PTR length = 0;
    // SMTO_ABORTIFHUNG and the 5 s cap keep a hung window from blocking the test; such a window
    // reads as <no answer>. length is the number of characters copied.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                             &length))
        return L"<no answer>";
    return std::wstring(text, length);
}

testing::AssertionResult WaitForText(HWND window, const std::wstring& text, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // Compares the exact text every 50 ms; the failure message shows the last text seen.
    for (std::wstring seen; (seen = WindowText(window)) != text; Sleep(50))
    {
        if (GetTickCount() - start >= timeoutMs)
            return testing::AssertionFailure() << "waited " << timeoutMs << " ms for the text "
                                               << testing::PrintToString(text) << "; the window showed "
                                               << testing::PrintToString(seen);
    }
    return testing::AssertionSuccess();
}

ScreenImage CaptureScreen(const RECT& area)
{
    ScreenImage image;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return image;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // With a top-down DIB, screen row y lands at index y * width + x, the same layout LoadBmp
    // builds.
    info.bmiHeader.biHeight = -height;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (picture != nullptr)
    {
        HGDIOBJ previous = SelectObject(memory, picture);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        SelectObject(memory, previous);
        // GdiFlush makes sure the BitBlt has reached the bits before they are read.
        GdiFlush();
        const auto* p = static_cast<const DWORD*>(bits);
        image.width = width;
        image.height = height;
        image.pixels.reserve(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
            image.pixels.push_back(p[i] & 0xFFFFFF);
        DeleteObject(picture);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

bool SaveBmp(const std::wstring& path, const ScreenImage& image)
{
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, so the stride is 16.
    const DWORD stride = (image.width * 3 + 3) & ~3u;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = image.width;
    info.biHeight = image.height;   // bottom-up, as BMP files usually are
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = stride * image.height;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(stride, '\0');
    // Writes the bottom row first, as the positive height requires; the padding bytes of row stay
    // zero.
    for (int y = image.height - 1; y >= 0; --y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const DWORD c = image.At(x, y);
            row[x * 3] = static_cast<char>(c & 0xFF);
            row[x * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
        }
        bytes += row;
    }
    return WriteBytes(path, bytes);
}

bool LoadBmp(const std::wstring& path, ScreenImage& image)
{
    std::string bytes;
    // Accepts only what SaveBmp writes: 24-bit, uncompressed, bottom-up. Anything else answers
    // false.
    if (!ReadBytes(path, bytes) || bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    memcpy(&file, bytes.data(), sizeof(file));
    memcpy(&info, bytes.data() + sizeof(file), sizeof(info));
    if (file.bfType != 0x4D42 || info.biBitCount != 24 || info.biCompression != BI_RGB || info.biWidth <= 0 ||
        info.biHeight <= 0)
        return false;
    const DWORD stride = (info.biWidth * 3 + 3) & ~3u;
    // The file must hold every padded row after bfOffBits.
    if (bytes.size() < file.bfOffBits + static_cast<size_t>(stride) * info.biHeight)
        return false;
    image.width = info.biWidth;
    image.height = info.biHeight;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y)
    {
        const auto* row = reinterpret_cast<const BYTE*>(bytes.data() + file.bfOffBits +
                                                        static_cast<size_t>(image.height - 1 - y) * stride);
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    }
    return true;
}

bool SaveScreenshot(const std::wstring& path)
{
    // Covers the primary screen only.
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const ScreenImage image = CaptureScreen(screen);
    return image.width > 0 && SaveBmp(path, image);
}

bool SetFolderDacl(const std::wstring& folder, const std::wstring& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    std::wstring path = folder;
    // The SDDL must carry a D: part, or present is false. PROTECTED cuts inheritance from the
    // parent, so only the given entries apply.
    bool set = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present &&
               SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, dacl, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

SidBuffer WellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    SidBuffer sid;
    DWORD size = sizeof(sid.bytes);
    // A failure marks the test as failed, but the buffer is still returned. No domain is given, so
    // only SIDs that need none can be made.
    EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.bytes, &size));
    return sid;
}

SidBuffer OwnUserSid()
{
    SidBuffer sid;
    HANDLE token = nullptr;
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    // Copies the token's user SID into the buffer. A failure marks the test as failed and leaves
    // the buffer as it was.
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) &&
                CopySid(sizeof(sid.bytes), sid.bytes, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid));
    if (token != nullptr)
        CloseHandle(token);
    return sid;
}

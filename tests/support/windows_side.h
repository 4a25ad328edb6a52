// What the end-to-end tests need to look at a prefix from the Windows side:
// processes with their full exit codes, files, folders, registry values.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

std::wstring Env(const wchar_t* name);

// Starts commandLine and waits for it; returns its exit code, or -1 when it
// could not start and -2 when it did not end within timeoutMs.
long RunAndWait(const std::wstring& commandLine, DWORD timeoutMs = 120000);
// The same, noting while it runs every top-level window of its process
// (class, title, visible or hidden) in windows. A process still running at
// the timeout (a message box nobody answers) is ended; the result is then -2.
long RunWatchingWindows(const std::wstring& commandLine, std::vector<std::wstring>& windows,
                        DWORD timeoutMs = 60000);

bool Exists(const std::wstring& path);
// Waits until path no longer exists; at the timeout fails saying what is
// still there. The bound is generous: 32-bit programs may run emulated.
testing::AssertionResult WaitGone(const std::wstring& path, DWORD timeoutMs);
// What uninstalls still have to remove beside installDir: the moved-aside
// folders and their scripts ("~rm..."), in full, sorted.
std::vector<std::wstring> RemovalLeftovers(const std::wstring& installDir);
// Waits until no such leftover remains; at the timeout fails naming them.
testing::AssertionResult WaitRemovalDone(const std::wstring& installDir, DWORD timeoutMs);
bool ReadBytes(const std::wstring& path, std::string& bytes);
// True when both files exist and hold the same bytes.
bool SameBytes(const std::wstring& a, const std::wstring& b);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool CopyTree(const std::wstring& from, const std::wstring& to);
// Makes link a Unix symbolic link to target (Wine shows a link to a folder
// as a folder with the reparse-point attribute, a link to a file as a plain
// file); false where that cannot be done.
bool MakeUnixLink(const std::wstring& link, const std::wstring& target);
// Removes such a link, never what it names.
bool RemoveUnixLink(const std::wstring& link);
bool RemoveTree(const std::wstring& folder);
// Gives folder the protected DACL of sddl ("D:P(A;OICI;FA;;;SY)..."). Wine
// keeps only what Unix file modes hold: what the DACL grants Everyone comes
// back as it was, the rest as the owner's and the system's full access.
bool SetFolderDacl(const std::wstring& folder, const std::wstring& sddl);
// Names below folder (one level), sorted.
std::vector<std::wstring> ListFolder(const std::wstring& folder);
// Every entry below folder (folder\a, folder\a\b...) with its read-only,
// hidden, system and folder attributes, leaving out the entries named in
// skip (full paths, compared without regard to case) and what lies below them.
std::map<std::wstring, DWORD> TreeSnapshot(const std::wstring& folder, const std::vector<std::wstring>& skip = {});
// What changed between two snapshots: entries gone, new, or with other
// attributes (the first twenty, enough to see what happened).
std::vector<std::wstring> SnapshotChanges(const std::map<std::wstring, DWORD>& before,
                                          const std::map<std::wstring, DWORD>& after);

// An account's SID in a buffer of its own: a well-known one, or this
// process's user.
struct SidBuffer
{
    BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
    PSID get() { return bytes; }
};
SidBuffer WellKnownSid(WELL_KNOWN_SID_TYPE type);
SidBuffer OwnUserSid();

HWND WaitForWindow(const wchar_t* title, DWORD timeoutMs);
// Starts a hung window titled title for two minutes (hung_window.exe, or a
// copy of it made at copyAt, a program file of the test's choosing) and
// waits for the window: its process handle, or null. The title "-" makes a
// program without any window, which nobody can ask to close.
HANDLE StartHungWindow(const std::wstring& title, const std::wstring& copyAt = L"");
// Starts commandLine without waiting: its process handle, or null.
HANDLE StartProgram(const std::wstring& commandLine);
// Ends a program StartHungWindow started and closes its handle.
void EndHungWindow(HANDLE process);
// Number of running processes whose program file has this name.
int CountProcesses(const wchar_t* exeName);
void EndProcesses(const wchar_t* exeName);

// Reads a registry value; view is 0, KEY_WOW64_32KEY or KEY_WOW64_64KEY.
bool ReadRegString(HKEY root, const std::wstring& key, const std::wstring& name, std::wstring& value,
                   REGSAM view = 0);
bool ReadRegDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& value, REGSAM view = 0);
bool RegKeyExists(HKEY root, const std::wstring& key, REGSAM view = 0);

// A fresh folder under the Windows temp folder, removed with its files at
// the end of the test.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with its final backslash.
    const std::wstring& Path() const { return m_path; }
    // Writes bytes into name below the folder and returns its path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;

private:
    std::wstring m_path;
};

// The paths the platform deletes at the next restart: the sources of the
// delayed moves with an empty target, as written ("\\??\\" and the path).
std::vector<std::wstring> PendingDeletions();
// Forgets every delayed move (a test's own start).
void ClearPendingDeletions();

// A file held open for reading without sharing, as another program holds
// it: nobody else can open, rename or delete it. Let go at the end of its
// scope, a failed assertion's included, or by Release.
class HeldFile
{
public:
    explicit HeldFile(const std::wstring& path);
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }
    // What the holder reads from the start of the file.
    std::string Read(DWORD most = 64) const;
    void Release();

private:
    HANDLE m_handle;
};

// Reads a shell link's target and arguments; false when it cannot be loaded.
bool ReadShortcut(const std::wstring& linkPath, std::wstring& target, std::wstring& arguments);
std::wstring SpecialFolderPath(int csidl);

// Names of the values of a registry key, sorted.
std::vector<std::wstring> RegValueNames(HKEY root, const std::wstring& key, REGSAM view = 0);
// The names of key's subkeys, sorted; none when it cannot be opened.
std::vector<std::wstring> RegSubkeyNames(HKEY root, const std::wstring& key, REGSAM view = 0);

// The state of a Windows service (SERVICE_RUNNING...), or 0 when it does not exist.
DWORD ServiceState(const wchar_t* name);
// Stops and deletes a service if it exists (cleaning up between tests).
void DeleteServiceIfPresent(const wchar_t* name);

// A helper program built with the tests (TEST_HELPER_DIR names their folder).
std::wstring HelperPath(const wchar_t* exe);

// The text of another process's window (WM_GETTEXT).
std::wstring WindowText(HWND window);
// Waits until the window's text is text; at the timeout fails saying what
// the window showed instead.
testing::AssertionResult WaitForText(HWND window, const std::wstring& text, DWORD timeoutMs);
// Pixels as 0x00RRGGBB, row by row from the top.
struct ScreenImage
{
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;

    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// What the screen shows in area (screen coordinates).
ScreenImage CaptureScreen(const RECT& area);
// 24-bit BMP files.
bool SaveBmp(const std::wstring& path, const ScreenImage& image);
bool LoadBmp(const std::wstring& path, ScreenImage& image);
// Saves the whole screen as a 24-bit BMP file.
bool SaveScreenshot(const std::wstring& path);

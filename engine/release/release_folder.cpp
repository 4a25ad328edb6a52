#include "engine/release/release_folder.h"

#include <wchar.h>

#include "config/compose.h"
#include "config/platform_flags.h"
#include "engine/release/layout.h"
#include "engine/filesystem/path_links.h"
#include "engine/filesystem/tree.h"
#include "res/version.h"

namespace {

// A file opened for reading while it is judged: held open, no other program
// can take it away or lock it half-way through the reading.
class OpenedForReading
{
public:
    explicit OpenedForReading(const wchar_t* path)
        : handle_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
          error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS)
    {
    }
    ~OpenedForReading()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    OpenedForReading(const OpenedForReading&) = delete;
    OpenedForReading& operator=(const OpenedForReading&) = delete;

    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Missing() const { return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND; }

private:
    HANDLE handle_;
    DWORD error_;
};

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// True for a plain file: not a folder, not a link.
bool IsPlainFile(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// True when the string name of the version resource info, in its first
// translation, equals expected in any letter case.
bool HasVersionString(const void* info, const wchar_t* name, const wchar_t* expected)
{
    void* translation = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info, L"\\VarFileInfo\\Translation", &translation, &size) || size < 4)
        return false;
    // "\StringFileInfo\" + language and code page in hex + "\" + name
    const WORD* pair = static_cast<const WORD*>(translation);
    wchar_t block[9];
    for (int i = 0; i < 8; ++i)
        block[i] = L"0123456789abcdef"[((i < 4 ? pair[0] : pair[1]) >> (4 * (3 - i % 4))) & 0xF];
    block[8] = L'\0';
    wchar_t path[MAX_PATH];
    void* value = nullptr;
    return Compose(path, {L"\\StringFileInfo\\", block, L"\\", name}) &&
           VerQueryValueW(info, path, &value, &size) && size > 0 &&
           SamePathText(static_cast<const wchar_t*>(value), expected);
}

}  // namespace

bool IsOurSetupProgram(const wchar_t* program, bool* cannotTell)
{
    if (cannotTell != nullptr)
        *cannotTell = false;
    OpenedForReading file(program);
    if (!file.Open())
    {
        if (cannotTell != nullptr)
            *cannotTell = !file.Missing();
        return false;
    }
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(program, &ignored);
    if (size == 0 || size > 0x10000)
        return false;
    void* info = HeapAlloc(GetProcessHeap(), 0, size);
    if (info == nullptr)
    {
        if (cannotTell != nullptr)
            *cannotTell = true;
        return false;
    }
    bool ours = GetFileVersionInfoW(program, 0, size, info) &&
                HasVersionString(info, L"ProductName", L"" SETUP_PRODUCT_NAME) &&
                HasVersionString(info, L"CompanyName", L"" SETUP_COMPANY_NAME) &&
                HasVersionString(info, L"OriginalFilename", L"setup.exe");
    HeapFree(GetProcessHeap(), 0, info);
    return ours;
}

ReleaseState ExamineRelease(const wchar_t* folder, const wchar_t* installPath, SetupConfig* release)
{
    SetupConfig scratch;
    SetupConfig& record = release != nullptr ? *release : scratch;
    record = SetupConfig();
    if (folder[0] == L'\0' || installPath[0] == L'\0')
        return ReleaseState::Absent;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return IsMissing(GetLastError()) ? ReleaseState::Absent : ReleaseState::CannotTell;
    // A link would send every later step to whatever it names: the folder
    // and its Uninstall folder must be plain folders. What lies above is the
    // Program Files folder and its parents, the system's own (the install
    // checks that only the system may change it), where a volume may be
    // mounted but no user can have made a link.
    if (!IsPlainFolder(attributes))
        return ReleaseState::Foreign;

    wchar_t uninstall[MAX_PATH];
    wchar_t identity[MAX_PATH];
    wchar_t mark[MAX_PATH];
    if (!Compose(uninstall, {folder, L"\\Uninstall\\"}) || !Compose(identity, {folder, L"\\", kLayoutIdentity}) ||
        !Compose(mark, {folder, L"\\", kLayoutMark}))
        return ReleaseState::Foreign;
    const DWORD uninstallAttributes = GetFileAttributesW(uninstall);
    if (uninstallAttributes != INVALID_FILE_ATTRIBUTES && !IsPlainFolder(uninstallAttributes))
        return ReleaseState::Foreign;
    {
        // Held open while it is read: the reader takes a file it cannot open
        // for one of defaults, which could name this very install folder.
        OpenedForReading identityFile(identity);
        if (!identityFile.Open())
        {
            if (!identityFile.Missing())
                return ReleaseState::CannotTell;
            return HoldsAnything(folder) ? ReleaseState::Foreign : ReleaseState::Empty;
        }
        if (!IsPlainFile(GetFileAttributesW(identity)))
            return ReleaseState::Foreign;
        ReadSetupConfig(uninstall, g_bIsWow64 != 0, record);
    }
    if (record.InstallPath[0] == L'\0' || !SamePathText(record.InstallPath, installPath))
    {
        record = SetupConfig();
        return ReleaseState::Foreign;
    }

    const DWORD markAttributes = GetFileAttributesW(mark);
    if (markAttributes == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError()))
        return ReleaseState::Cut;
    bool cannotTell = false;
    if (IsPlainFile(markAttributes) && IsOurSetupProgram(mark, &cannotTell))
        return ReleaseState::Whole;
    if (!cannotTell && markAttributes != INVALID_FILE_ATTRIBUTES)
    {
        record = SetupConfig();
        return ReleaseState::Foreign;
    }
    return ReleaseState::CannotTell;
}

const wchar_t* DescribeReleaseState(ReleaseState state)
{
    switch (state)
    {
    case ReleaseState::Absent: return L"nothing";
    case ReleaseState::Empty: return L"an empty folder";
    case ReleaseState::Foreign: return L"not a release of ours";
    case ReleaseState::CannotTell: return L"a folder whose setup files cannot be read now";
    case ReleaseState::Cut: return L"a release of ours without its mark";
    case ReleaseState::Whole: return L"a whole release of ours";
    }
    return L"";
}

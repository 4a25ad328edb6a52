#include "engine/filesystem/log_file.h"

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"
#include "config/setup_config.h"
#include "engine/filesystem/path_links.h"
#include "engine/report/setup_log.h"

namespace {

// A new or empty log starts with UTF-8's byte-order mark.
bool WriteBom(HANDLE file)
{
    DWORD written = 0;
    return WriteFile(file, "\xEF\xBB\xBF", 3, &written, nullptr) && written == 3;
}

// A file that is only itself: not a link, not a device, no second name.
bool IsPlainLogFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           info.nNumberOfLinks == 1;
}

// Deletes a file this run created and opened with the right to delete it
// (on NT 6 and later; NT 5 cannot do it by handle). The declarations of
// NT 6 are not visible to a program built for NT 5.1.
void DeleteByHandle(HANDLE file)
{
    constexpr int kFileDispositionInfo = 4;
    using SetInformationFn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setInformation = kernel != nullptr ? reinterpret_cast<SetInformationFn>(reinterpret_cast<void*>(
                                                  GetProcAddress(kernel, "SetFileInformationByHandle")))
                                            : nullptr;
    BOOLEAN deleteFile = TRUE;   // FILE_DISPOSITION_INFO
    if (setInformation != nullptr)
        setInformation(file, kFileDispositionInfo, &deleteFile, sizeof(deleteFile));
}

// True when the file path (full, its folder existing) would lie in folder or
// below it, compared in their long forms in any letter case. The file need
// not exist: its folder's long form is what counts.
bool WouldLieIn(const wchar_t* path, const wchar_t* folder)
{
    wchar_t parent[MAX_PATH];
    wchar_t parentPath[MAX_PATH];
    wchar_t folderPath[MAX_PATH];
    GetFolderOfPath(path, parent);
    DWORD parentLength = GetLongPathNameW(parent, parentPath, MAX_PATH);
    DWORD folderLength = GetLongPathNameW(folder, folderPath, MAX_PATH);
    // A folder that does not exist (yet) holds no log; a log whose folder
    // does not exist is not made.
    if (parentLength == 0 || parentLength >= MAX_PATH || folderLength == 0 || folderLength >= MAX_PATH)
        return false;
    if (parentPath[parentLength - 1] != L'\\' && !Compose(parentPath, {parentPath, L"\\"}))
        return false;
    if (folderPath[folderLength - 1] != L'\\' && !Compose(folderPath, {folderPath, L"\\"}))
        return false;
    const size_t prefix = wcslen(folderPath);
    if (wcslen(parentPath) < prefix)
        return false;
    parentPath[prefix] = L'\0';
    return SamePathText(parentPath, folderPath);
}

}  // namespace

bool OpenSetupLog(const wchar_t* path, const wchar_t* keepOutOf, LogSharing sharing)
{
    CloseSetupLog();
    // The log is written only where the administrator named it: a link
    // anywhere on the way (a junction a user made to the Windows folder, a
    // link in the file's place) is refused before anything is created, and
    // so is a place the run replaces or removes.
    wchar_t fullPath[MAX_PATH];
    if (!FullPathOf(path, fullPath) || PathHasLink(fullPath))
        return false;
    if (keepOutOf != nullptr && keepOutOf[0] != L'\0' && WouldLieIn(fullPath, keepOutOf))
        return false;
    // Appending only: each write lands at the end, whoever else writes. The
    // reparse point is opened itself, never followed. A new file is opened
    // with the right to delete it, so that a refusal leaves nothing behind.
    const DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const DWORD share = sharing == LogSharing::Alone ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    bool created = false;
    HANDLE file = CreateFileW(fullPath, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
    {
        file = CreateFileW(fullPath, access | DELETE, share, nullptr, CREATE_NEW, flags, nullptr);
        created = file != INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool usable = IsPlainLogFile(file) && HandleIsAt(file, fullPath) && GetFileSizeEx(file, &size) &&
                  (size.QuadPart != 0 || WriteBom(file));
    if (!usable)
    {
        if (created)
            DeleteByHandle(file);
        CloseHandle(file);
        return false;
    }
    UseSetupLog(file, size.QuadPart == 0);
    return true;
}


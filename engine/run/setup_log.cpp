#include "engine/run/setup_log.h"

#include <windows.h>
#include <wchar.h>

#include "config/compose.h"
#include "config/setup_config.h"
#include "engine/filesystem/path_links.h"

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
bool g_logNew = false;   // the open log was a new or empty file
wchar_t g_logPath[MAX_PATH];   // the open log's full path

bool WriteAll(HANDLE file, const char* bytes, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, nullptr) && written == size;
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
                  (size.QuadPart != 0 || WriteAll(file, "\xEF\xBB\xBF", 3));
    if (!usable)
    {
        if (created)
            DeleteByHandle(file);
        CloseHandle(file);
        return false;
    }
    g_log = file;
    g_logNew = size.QuadPart == 0;
    Compose(g_logPath, {fullPath});
    return true;
}

void CloseSetupLog()
{
    if (g_log != INVALID_HANDLE_VALUE)
        CloseHandle(g_log);
    g_log = INVALID_HANDLE_VALUE;
}

namespace {
// Writes number in decimal, at least width digits (zeros in front), and
// returns the end; at most ten digits. The program's only number formatting:
// swprintf would bring mingw's whole printf (25 KB) into setup.exe.
wchar_t* PutDigits(wchar_t* out, unsigned long number, int width)
{
    wchar_t reversed[10];
    int count = 0;
    do
    {
        reversed[count++] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (; width > count; --width)
        *out++ = L'0';
    while (count > 0)
        *out++ = reversed[--count];
    return out;
}
}  // namespace

bool IsSetupLogOpen()
{
    return g_log != INVALID_HANDLE_VALUE;
}

bool IsSetupLogNew()
{
    return g_log != INVALID_HANDLE_VALUE && g_logNew;
}

void LogLine(std::initializer_list<const wchar_t*> parts)
{
    if (g_log == INVALID_HANDLE_VALUE)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // "2026-12-13 02:50:07.123 [1234] "
    wchar_t stamp[64];
    wchar_t* at = stamp;
    const struct { unsigned value; int width; wchar_t after; } fields[] = {
        {now.wYear, 4, L'-'}, {now.wMonth, 2, L'-'}, {now.wDay, 2, L' '}, {now.wHour, 2, L':'},
        {now.wMinute, 2, L':'}, {now.wSecond, 2, L'.'}, {now.wMilliseconds, 3, L' '}};
    for (const auto& field : fields)
    {
        at = PutDigits(at, field.value, field.width);
        *at++ = field.after;
    }
    *at++ = L'[';
    at = PutDigits(at, GetCurrentProcessId(), 1);
    *at++ = L']';
    *at++ = L' ';
    *at = L'\0';

    // The whole line is built first and written at once, however long its
    // parts: a path is never cut, and a line is never split between writes.
    auto utf8Size = [](const wchar_t* text) {
        return text == nullptr || text[0] == L'\0'
                   ? 0
                   : WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(wcslen(text)), nullptr, 0, nullptr,
                                         nullptr);
    };
    size_t total = utf8Size(stamp) + 2;
    for (const wchar_t* part : parts)
        total += utf8Size(part);
    char* line = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, total));
    if (line == nullptr)
        return;
    size_t used = 0;
    auto append = [&](const wchar_t* text) {
        int size = utf8Size(text);
        if (size > 0)
            used += WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(wcslen(text)), line + used, size,
                                        nullptr, nullptr);
    };
    append(stamp);
    for (const wchar_t* part : parts)
        append(part);
    line[used++] = '\r';
    line[used++] = '\n';
    WriteAll(g_log, line, static_cast<DWORD>(used));
    HeapFree(GetProcessHeap(), 0, line);
}

bool LogStep(const wchar_t* step, bool done)
{
    LogLine({step, done ? L": done" : L": FAILED"});
    return done;
}

const wchar_t* Decimal(unsigned long number, wchar_t (&digits)[16])
{
    *PutDigits(digits, number, 1) = L'\0';
    return digits;
}

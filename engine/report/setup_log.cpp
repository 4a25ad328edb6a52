#include "engine/report/setup_log.h"

#include <windows.h>
#include <wchar.h>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
bool g_logNew = false;   // the open log was a new or empty file

bool WriteAll(HANDLE file, const char* bytes, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

}  // namespace

void UseSetupLog(HANDLE file, bool isNew)
{
    CloseSetupLog();
    g_log = file;
    g_logNew = isNew;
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

/*
 * Implements the shared benchmark helpers: a millisecond stopwatch on the performance counter, a
 * UTF-16 to UTF-8 conversion, a builder of one flat JSON object, a file appender and a wall clock
 * in seconds. Every Json field goes through Key, which adds the separator, so a record is built by
 * chaining calls and read once through Text. BenchOutput::Line opens, appends to and closes the
 * file on each call.
 */
#include "bench/driver/bench_output.h"

#include <stdio.h>

double Stopwatch::Elapsed() const
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // The counter delta is scaled by its frequency; e.g. 30000 counts at 10000000 per second give
    // 3 ms.
    return 1000.0 * static_cast<double>(now.QuadPart - m_start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Stopwatch::Lap()
{
    double ms = Elapsed();
    // Restarting right after reading means consecutive laps cover adjoining spans of time.
    Restart();
    return ms;
}

std::string Utf8(const std::wstring& text)
{
    // Returning early keeps the conversion calls from ever being made with zero characters.
    if (text.empty())
        return std::string();
    // The first call, with no buffer, only returns the number of bytes needed.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

void Json::Key(const char* key)
{
    // The first field gets no comma; Str("a","x") then Bool("b",true) gives {"a": "x", "b": true}.
    if (!m_body.empty())
        m_body += ", ";
    m_body += "\"";
    m_body += key;
    m_body += "\": ";
}

Json& Json::Str(const char* key, const std::string& value)
{
    Key(key);
    m_body += '"';
    for (char c : value)
    {
        if (c == '"' || c == '\\')
        {
            m_body += '\\';
            m_body += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
            m_body += escaped;
        }
        else
        {
            m_body += c;
        }
    }
    m_body += '"';
    return *this;
}

Json& Json::Str(const char* key, const std::wstring& value)
{
    return Str(key, Utf8(value));
}

Json& Json::Num(const char* key, double value)
{
    char text[64];
    // Whole values print without decimals: 3.0 gives 3, while 2.5 gives 2.5000.
    if (value == static_cast<double>(static_cast<long long>(value)))
        snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    else
        snprintf(text, sizeof(text), "%.4f", value);
    Key(key);
    m_body += text;
    return *this;
}

Json& Json::Bool(const char* key, bool value)
{
    Key(key);
    m_body += value ? "true" : "false";
    return *this;
}

bool BenchOutput::Line(const Json& record) const
{
    // FILE_APPEND_DATA puts each write at the end; OPEN_ALWAYS creates a missing file.
    HANDLE file = CreateFileW(m_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string text = record.Text() + "\n";
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    CloseHandle(file);
    return ok;
}

double HostSeconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // Dividing by 1e7 turns 100 ns ticks into seconds.
    return (ticks - 116444736000000000ull) / 1e7;   // 100 ns ticks since 1601
}

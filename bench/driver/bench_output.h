// What the benchmark's Windows-side programs share: a clock on
// QueryPerformanceCounter, a one-line JSON record, and the output file the
// records are appended to (read by bench/report.py).
#pragma once

#include <windows.h>

#include <string>

// Milliseconds since the last Lap (or construction), from the performance counter.
class Stopwatch
{
public:
    Stopwatch() { Restart(); }
    void Restart() { QueryPerformanceCounter(&m_start); }
    double Elapsed() const;
    double Lap();

private:
    LARGE_INTEGER m_start;
};

// Seconds since 1970 on the system clock: under Wine the host's own clock,
// the one a host trace (strace -ttt) stamps its calls with, so that a run's
// host calls can be told from the records.
double HostSeconds();

// One flat JSON object, built field by field.
class Json
{
public:
    Json& Str(const char* key, const std::string& value);
    Json& Str(const char* key, const std::wstring& value);
    Json& Num(const char* key, double value);
    Json& Bool(const char* key, bool value);
    std::string Text() const { return "{" + m_body + "}"; }

private:
    void Key(const char* key);
    std::string m_body;
};

// Appends lines to a file, opened for each line so that two programs can
// take turns writing to it.
class BenchOutput
{
public:
    explicit BenchOutput(std::wstring path) : m_path(std::move(path)) {}
    bool Line(const Json& record) const;

private:
    std::wstring m_path;
};

std::string Utf8(const std::wstring& text);

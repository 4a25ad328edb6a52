// How much room a run takes at its peak: a thread of its own reads a use
// (bytes) every few milliseconds while the run goes on, and keeps the
// highest against the use when the watch began.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class PeakWatch
{
public:
    // Reads the use now and starts sampling it. read returns false when
    // the use cannot be read.
    explicit PeakWatch(std::function<bool(ULONGLONG&)> read);
    ~PeakWatch() { Stop(); }
    PeakWatch(const PeakWatch&) = delete;
    PeakWatch& operator=(const PeakWatch&) = delete;

    // Ends the sampling and reads the use once more.
    void Stop();

    bool Valid() const { return m_started && m_samples > 0; }
    // The highest use seen less the use at the start, in KB.
    double PeakKb() const { return KbBetween(m_before, m_highest); }
    // The use at the end less the use at the start, in KB.
    double LastingKb() const { return KbBetween(m_before, m_after); }
    int Samples() const { return m_samples; }

private:
    static DWORD WINAPI SampleLoop(void* self);
    void Sample();
    static double KbBetween(ULONGLONG before, ULONGLONG now)
    {
        return (static_cast<double>(now) - static_cast<double>(before)) / 1024.0;
    }

    std::function<bool(ULONGLONG&)> m_read;
    HANDLE m_thread = nullptr;
    volatile LONG m_stop = 0;
    bool m_started = false;
    ULONGLONG m_before = 0;
    ULONGLONG m_highest = 0;
    ULONGLONG m_after = 0;
    int m_samples = 0;
};

// The bytes in use on folder's volume (its size less its free space).
bool VolumeUse(const std::wstring& folder, ULONGLONG& used);

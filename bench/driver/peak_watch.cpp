/*
 * Samples a caller-supplied byte count on its own thread every 2 ms, keeping the first, highest
 * and latest readings. Stop raises an interlocked flag, joins the thread and then takes one last
 * sample, so the figures read after Stop include the end state.
 */
#include "bench/driver/peak_watch.h"

namespace {

const DWORD SampleEveryMs = 2;

}  // namespace

PeakWatch::PeakWatch(std::function<bool(ULONGLONG&)> read) : m_read(std::move(read))
{
    // A failed first read starts no thread, so m_samples stays 0 and Valid is false.
    m_started = m_read(m_before);
    m_highest = m_after = m_before;
    if (m_started)
        m_thread = CreateThread(nullptr, 0, SampleLoop, this, 0, nullptr);
}

void PeakWatch::Stop()
{
    if (m_thread == nullptr)
        return;
    InterlockedExchange(&m_stop, 1);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    // The reading after the run is the last sample.
    Sample();
}

DWORD WINAPI PeakWatch::SampleLoop(void* self)
{
    auto* watch = static_cast<PeakWatch*>(self);
    while (InterlockedCompareExchange(&watch->m_stop, 0, 0) == 0)
    {
        watch->Sample();
        Sleep(SampleEveryMs);
    }
    return 0;
}

void PeakWatch::Sample()
{
    ULONGLONG now = 0;
    if (!m_read(now))
        return;
    m_highest = now > m_highest ? now : m_highest;
    m_after = now;
    ++m_samples;
}

bool VolumeUse(const std::wstring& folder, ULONGLONG& used)
{
    // All the free bytes, not only the caller's quota.
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free))
        return false;
    // E.g. a 100 GB volume with 40 GB free gives 60 GB used.
    used = total.QuadPart - free.QuadPart;
    return true;
}

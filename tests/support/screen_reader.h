// What a screen reader learns of a window from another process: the object
// the platform's accessibility layer gives for the window's client area
// (AccessibleObjectFromWindow, OBJID_CLIENT), and the events the window
// announces (an out-of-context event hook, as a reader sets one).
// The calling thread must have COM started (CoInitialize).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct HeardControl
{
    bool reached = false;   // an object was given and answered
    long role = 0;
    std::wstring name;
    long state = 0;
    std::wstring value;
    std::wstring defaultAction;
};

HeardControl HearControl(HWND window);

// Carries out the control's default action through its object, as a
// reader's "click" command does.
HRESULT DoDefaultAction(HWND window);

// Records the events the windows of one process announce, from the moment
// it is made. The calling thread receives them while it pumps messages:
// Collect pumps for a while and returns what arrived for window.
class HeardEvents
{
public:
    explicit HeardEvents(DWORD processId);
    ~HeardEvents();
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    bool Listening() const { return m_hook != nullptr; }
    // The events for window's client area since the last call, pumping
    // messages for waitMs first.
    std::vector<DWORD> Collect(HWND window, DWORD waitMs = 500);

private:
    HWINEVENTHOOK m_hook = nullptr;
};

/*
 * Asks another process's window, as a screen reader does, for the accessible object of its client
 * area, then reads its role, state and texts or carries out its default action. HeardEvents
 * records window events through an out-of-context hook. The hook callback takes no context
 * argument, so it reaches the recorder only through this file's static event list, and that allows
 * one recorder at a time. Collect has to run on the thread that built the recorder, because that
 * thread's message pump delivers the events.
 */
#include "tests/support/screen_reader.h"

#include <oleacc.h>

#include <utility>

namespace {

// CHILDID_SELF in a VT_I4 variant addresses the object itself rather than one of its children.
VARIANT Self()
{
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// Takes ownership of text and frees it; a null BSTR, as a failed get_acc call leaves, gives an
// empty string.
std::wstring TakeText(BSTR text)
{
    std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"";
    SysFreeString(text);
    return result;
}

// Null when the window gives no object; otherwise the caller owns one reference and must Release
// it.
IAccessible* ObjectOf(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

// The hook's procedure has no context of its own: one recorder at a time,
// on the thread that made it.
std::vector<std::pair<HWND, DWORD>>* s_heard = nullptr;
std::vector<std::pair<HWND, DWORD>> s_events;

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    // Keeps only events about the client-area object itself. While no recorder exists, events are
    // dropped.
    if (s_heard != nullptr && object == OBJID_CLIENT && child == CHILDID_SELF)
        s_heard->emplace_back(window, event);
}

}  // namespace

HeardControl HearControl(HWND window)
{
    HeardControl heard;
    IAccessible* object = ObjectOf(window);
    if (object == nullptr)
        return heard;
    const VARIANT self = Self();
    VARIANT role;
    VARIANT state;
    VariantInit(&role);
    VariantInit(&state);
    BSTR name = nullptr;
    BSTR value = nullptr;
    BSTR action = nullptr;
    // reached needs both role and state answered as VT_I4. Name, value and default action can fail
    // on their own and then read as empty.
    heard.reached = SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4 &&
                    SUCCEEDED(object->get_accState(self, &state)) && state.vt == VT_I4;
    heard.role = role.vt == VT_I4 ? role.lVal : 0;
    heard.state = state.vt == VT_I4 ? state.lVal : 0;
    object->get_accName(self, &name);
    object->get_accValue(self, &value);
    object->get_accDefaultAction(self, &action);
    heard.name = TakeText(name);
    heard.value = TakeText(value);
    heard.defaultAction = TakeText(action);
    object->Release();
    return heard;
}

HRESULT DoDefaultAction(HWND window)
{
    IAccessible* object = ObjectOf(window);
    if (object == nullptr)
        return E_NOINTERFACE;
    const HRESULT result = object->accDoDefaultAction(Self());
    object->Release();
    return result;
}

HeardEvents::HeardEvents(DWORD processId)
{
    s_events.clear();
    s_heard = &s_events;
    // Thread 0 hooks every thread of processId. Out of context, the events are queued to this
    // thread and handled only while it pumps messages.
    m_hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent, processId, 0, WINEVENT_OUTOFCONTEXT);
}

HeardEvents::~HeardEvents()
{
    if (m_hook != nullptr)
        UnhookWinEvent(m_hook);
    s_heard = nullptr;
}

std::vector<DWORD> HeardEvents::Collect(HWND window, DWORD waitMs)
{
    const DWORD start = GetTickCount();
    // Pumps at least once, even for waitMs 0. With the default 500 ms that is about 25 rounds of
    // 20 ms.
    do
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(20);
    } while (GetTickCount() - start < waitMs);
    std::vector<DWORD> events;
    std::vector<std::pair<HWND, DWORD>> others;
    // Events for window are returned in the order they arrived; events for other windows stay in
    // the list for a later Collect.
    for (const auto& heard : s_events)
    {
        if (heard.first == window)
            events.push_back(heard.second);
        else
            others.push_back(heard);
    }
    s_events = std::move(others);
    return events;
}

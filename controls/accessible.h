// What a screen reader is told of a control that paints itself.
//
// A screen reader knows a window only through the object it gets for
// WM_GETOBJECT (OBJID_CLIENT). The platform's proxy describes a window by its
// class and style, which says nothing true of an owner-drawn check box or a
// painted label. A control answers WM_GETOBJECT with AnswerAccessibleObject:
// the object it gets asks the window, through WM_DESCRIBE_FOR_READER, for
// what a sighted person sees (role, name, state, value, default action) and
// leaves the rest (position, focus, keyboard shortcut, children) to the
// platform's proxy. It holds only the window handle: a reader that keeps the
// object after the window is gone gets failures, never a dangling control.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

struct AccessibleFacts
{
    LONG role = 0;            // ROLE_SYSTEM_...
    CString name;
    LONG state = 0;           // STATE_SYSTEM_... bits added to the proxy's; UNAVAILABLE follows the window
    CString value;            // empty: the proxy's
    CString defaultAction;    // empty: none; else carried out by a click (BM_CLICK)
};

// Sent to the window, from its own thread, with an AccessibleFacts* in
// lParam; a window that fills it returns TRUE.
constexpr UINT WM_DESCRIBE_FOR_READER = WM_APP + 0x3A1;

// The answer to a WM_GETOBJECT the window received: the reader's object for
// OBJID_CLIENT, 0 for anything else or when the platform cannot make one
// (the window's procedure then answers as it would have).
LRESULT AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam);

// Tells readers that what the window says of itself changed
// (EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_NAMECHANGE).
void AnnounceChange(HWND window, DWORD event);

// A caption as it is read: the "&" marks of the access keys gone, "&&" as "&".
CString CaptionWithoutMarks(const wchar_t* caption);

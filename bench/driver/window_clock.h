// What the clocked wizard (setup_window_clock.exe, window_clock.cpp) and the
// driver share: a block of memory the driver makes before it starts the
// wizard, named in the environment variable below, into which the wizard
// writes the performance counter at each step of its start-up. Nothing is
// written to a file while the wizard starts: the driver reads the block
// once the window is painted.
#pragma once

#include <windows.h>

constexpr wchar_t kWindowClockVariable[] = L"SETUP_WINDOW_CLOCK";

// One instant of the start-up: what begins or ends there, and the
// performance counter (the same counter in every process of the machine).
struct WindowClockMark
{
    char name[40];
    LONGLONG ticks;
};

// Time spent in one kind of call, wherever the start-up makes it.
struct WindowClockSum
{
    LONG calls;
    LONGLONG ticks;
};

struct WindowClockBlock
{
    LONG marks;
    WindowClockMark mark[32];
    WindowClockSum bitmaps;   // LoadBitmapW: the skin's pictures
    WindowClockSum region;    // CreateRunRegion: the window's shape from its picture
    WindowClockSum font;      // CreateSkinDialogFont
    // The end of each message the window's thread handled, in order: the
    // first paint has ended at the last one before the thread went idle.
    LONG dispatched;
    LONGLONG dispatchEnd[64];
};

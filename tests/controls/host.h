// What the control tests need around a control: a real top-level window on
// the test display that records the commands and notifications its children
// send, screen read-back, message pumping and real mouse input.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "framework/wnd.h"

// A borderless top-most window filled with one colour. Its font (WM_GETFONT)
// is the one given with SetFont.
class HostWindow : public CWnd
{
public:
    explicit HostWindow(COLORREF background = RGB(0, 160, 0)) : m_background(background) {}

    bool Create(int x, int y, int width, int height);

    struct Notice
    {
        UINT message;   // WM_COMMAND or WM_NOTIFY
        UINT id;
        UINT code;
        HWND from;
    };
    std::vector<Notice> notices;
    COLORREF Background() const { return m_background; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    COLORREF m_background;
    HFONT m_hFont = nullptr;
};

// Pixels read back as COLORREFs, row by row.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int Count(COLORREF colour) const;
    // The smallest rectangle holding every pixel of the colour; empty when
    // there is none.
    RECT BoundsOf(COLORREF colour) const;
    // The smallest rectangle holding every pixel that is not the colour.
    RECT BoundsOfOther(COLORREF colour) const;
};

// Writes the image as a 24-bit BMP file, and reads such a file back.
bool SaveImage(const Image& image, const wchar_t* path);
bool ReadImage(const wchar_t* path, Image& image);

// The window's whole area (frame included), as drawn.
Image CaptureWindow(HWND hWnd);
// A w x h area of a DC.
Image CaptureDC(HDC hdc, int width, int height);

// Runs the thread's messages for ms milliseconds.
void Pump(DWORD ms);
// Runs messages until done() or timeoutMs; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// Real input through SendInput: the pointer moves as a user's would.
void MoveMouse(POINT screen);
void ClickAt(POINT screen);
POINT CentreOf(HWND hWnd);

// A memory DC with a 32-bit top-down DIB section selected, filled with one
// colour; for drawing that is read back exactly.
class Canvas
{
public:
    Canvas(int width, int height, COLORREF fill);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    Image Read() const { return CaptureDC(m_dc, m_width, m_height); }

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// A plain DRAWITEMSTRUCT for drawing a button into dc.
DRAWITEMSTRUCT ItemFor(HWND hWnd, HDC dc, UINT itemState);

#include "tests/controls/host.h"

#include "framework/gdi.h"

#include <stdlib.h>

bool HostWindow::Create(int x, int y, int width, int height)
{
    const RECT rc = {x, y, x + width, y + height};
    if (!CreateEx(WS_EX_TOPMOST, nullptr, L"ControlHost", WS_POPUP | WS_VISIBLE, rc, nullptr, 0))
        return false;
    UpdateWindow();
    return true;
}

LRESULT HostWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ERASEBKGND:
    {
        RECT rc;
        GetClientRect(&rc);
        CDCHandle(reinterpret_cast<HDC>(wParam)).FillSolidRect(rc, m_background);
        return TRUE;
    }
    case WM_SETFONT:
        m_hFont = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_hFont);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

BOOL HostWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The control's own handling first, as for every window of the framework.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    notices.push_back({WM_COMMAND, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    return TRUE;
}

BOOL HostWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    notices.push_back({WM_NOTIFY, static_cast<UINT>(hdr->idFrom), hdr->code, hdr->hwndFrom});
    return TRUE;
}

int Image::Count(COLORREF colour) const
{
    int n = 0;
    for (COLORREF c : pixels)
        n += c == colour;
    return n;
}

namespace {

RECT Bounds(const Image& image, const std::function<bool(COLORREF)>& match)
{
    RECT r = {image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (match(image.At(x, y)))
            {
                r.left = x < r.left ? x : r.left;
                r.top = y < r.top ? y : r.top;
                r.right = x + 1 > r.right ? x + 1 : r.right;
                r.bottom = y + 1 > r.bottom ? y + 1 : r.bottom;
            }
    if (r.right == 0)
        r = RECT{0, 0, 0, 0};
    return r;
}

}  // namespace

RECT Image::BoundsOf(COLORREF colour) const
{
    return Bounds(*this, [colour](COLORREF c) { return c == colour; });
}

RECT Image::BoundsOfOther(COLORREF colour) const
{
    return Bounds(*this, [colour](COLORREF c) { return c != colour; });
}

Image CaptureDC(HDC hdc, int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;   // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, width, height, hdc, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const DWORD*>(bits);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    return image;
}

bool SaveImage(const Image& image, const wchar_t* path)
{
    const int stride = (image.width * 3 + 3) & ~3;
    std::vector<BYTE> data(static_cast<size_t>(stride) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            BYTE* p = &data[static_cast<size_t>(image.height - 1 - y) * stride + x * 3];
            const COLORREF c = image.At(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = image.width;
    info.biHeight = image.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = static_cast<DWORD>(data.size());
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, &file, sizeof(file), &written, nullptr) && WriteFile(h, &info, sizeof(info), &written, nullptr) &&
              WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(h);
    return ok;
}

bool ReadImage(const wchar_t* path, Image& image)
{
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (bitmap == nullptr)
        return false;
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    image = CaptureDC(dc, info.bmWidth, info.bmHeight);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return true;
}

Image CaptureWindow(HWND hWnd)
{
    // Through the window's own DC: it reads the window's pixels as drawn.
    // The screen DC shows them only once the platform has flushed the
    // window to the display, which may come later.
    RECT rc;
    GetWindowRect(hWnd, &rc);
    HDC dc = GetWindowDC(hWnd);
    Image image = CaptureDC(dc, rc.right - rc.left, rc.bottom - rc.top);
    ReleaseDC(hWnd, dc);
    return image;
}

void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done())
    {
        if (GetTickCount() - start > timeoutMs)
            return done();
        Pump(10);
    }
    return true;
}

void MoveMouse(POINT screen)
{
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 over the screen; aim at the
    // middle of the wanted pixel.
    in.mi.dx = static_cast<LONG>((screen.x * 65536LL + 32768) / w);
    in.mi.dy = static_cast<LONG>((screen.y * 65536LL + 32768) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
    Pump(20);
}

void ClickAt(POINT screen)
{
    // A second click at the same place within the double-click time would be
    // a double click: wait that out, these are single clicks.
    static DWORD lastTime = 0;
    static POINT lastPoint = {-100, -100};
    const DWORD since = GetTickCount() - lastTime;
    const bool samePlace = abs(screen.x - lastPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                      abs(screen.y - lastPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    if (samePlace && since <= GetDoubleClickTime())
        Pump(GetDoubleClickTime() - since + 50);
    MoveMouse(screen);
    INPUT in[2] = {};
    in[0].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].type = INPUT_MOUSE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    lastTime = GetTickCount();
    lastPoint = screen;
    Pump(50);
}

POINT CentreOf(HWND hWnd)
{
    RECT rc;
    GetWindowRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

Canvas::Canvas(int width, int height, COLORREF fill) : m_width(width), m_height(height)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    m_bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    m_old = SelectObject(m_dc, m_bitmap);
    const RECT rc = {0, 0, width, height};
    CDCHandle(m_dc).FillSolidRect(rc, fill);
}

Canvas::~Canvas()
{
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
}

DRAWITEMSTRUCT ItemFor(HWND hWnd, HDC dc, UINT itemState)
{
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hWnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = itemState;
    dis.hwndItem = hWnd;
    dis.hDC = dc;
    GetClientRect(hWnd, &dis.rcItem);
    return dis;
}

#include "controls/region_bitmap.h"

#include "framework/winapp.h"

CRegionBitmap::CRegionBitmap(UINT nIDResource)
{
    LoadBitmap(nIDResource);
}

CRegionBitmap::CRegionBitmap(const wchar_t* pszResourceName)
{
    LoadBitmap(pszResourceName);
}

CRegionBitmap::~CRegionBitmap()
{
    m_rgn.DeleteObject();
    // CGdiObject's destructor then deletes the bitmap.
}

CSize CRegionBitmap::GetSize() const
{
    BITMAP bm = {};
    if (GetBitmap(&bm) == 0)
        return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}

BOOL CRegionBitmap::Draw(HDC hdc, int x, int y) const
{
    CSize size = GetSize();
    CDC mem;
    if (!mem.CreateCompatibleDC(hdc))
        return FALSE;
    auto picture = mem.Select(*this);
    return ::BitBlt(hdc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
}

BOOL CRegionBitmap::DrawStretched(HDC hdc, const RECT& rc) const
{
    CSize size = GetSize();
    CDC mem;
    if (mem.CreateCompatibleDC(hdc))
    {
        auto picture = mem.Select(*this);
        ::StretchBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem, 0, 0, size.cx, size.cy,
                     SRCCOPY);
    }
    return TRUE;
}

BOOL CRegionBitmap::DrawNineGrid(HDC hdc, const RECT& rc, SIZE szCorner) const
{
    const int W = rc.right - rc.left;
    const int H = rc.bottom - rc.top;
    const CSize size = GetSize();
    const int w = size.cx;
    const int h = size.cy;
    const int cx = szCorner.cx;
    const int cy = szCorner.cy;
    if (W <= 2 * cx || H <= 2 * cy || w <= 2 * cx || h <= 2 * cy)
        return FALSE;

    CBitmap across;   // W x h: the columns resized
    CBitmap result;   // W x H: then the rows
    CDC src;
    CDC dst;
    if (!src.CreateCompatibleDC(hdc) || !dst.CreateCompatibleDC(hdc) || !across.CreateCompatibleBitmap(hdc, W, h) ||
        !result.CreateCompatibleBitmap(hdc, W, H))
        return FALSE;
    // The stretches happen in the intermediate DCs: give them the target's
    // stretch mode.
    dst.SetStretchBltMode(::GetStretchBltMode(hdc));
    {
        // Columns: left edge and right edge as they are, the middle
        // stretched, each over the full height.
        auto from = src.Select(*this);
        auto to = dst.Select(across);
        dst.BitBlt(0, 0, cx, h, src, 0, 0, SRCCOPY);
        dst.StretchBlt(cx, 0, W - 2 * cx, h, src, cx, 0, w - 2 * cx, h, SRCCOPY);
        dst.BitBlt(W - cx, 0, cx, h, src, w - cx, 0, SRCCOPY);
    }
    {
        // Rows of the intermediate: top and bottom as they are, the middle
        // stretched, each over the full width.
        auto from = src.Select(across);
        auto to = dst.Select(result);
        dst.BitBlt(0, 0, W, cy, src, 0, 0, SRCCOPY);
        dst.StretchBlt(0, cy, W, H - 2 * cy, src, 0, cy, W, h - 2 * cy, SRCCOPY);
        dst.BitBlt(0, H - cy, W, cy, src, 0, h - cy, SRCCOPY);
    }
    auto from = src.Select(result);
    ::BitBlt(hdc, rc.left, rc.top, W, H, src, 0, 0, SRCCOPY);
    return TRUE;
}

HRGN CreateRunRegion(HDC hdcPicture, int w, int h, COLORREF crKey)
{
    if (w <= 0 || h <= 0)
        return ::CreateRectRgn(0, 0, 0, 0);

    // All pixels in one read, as 32-bit top-down rows (blue, green, red,
    // unused): a GetPixel call per pixel takes longer than a frame for a
    // window face.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const size_t pixelCount = static_cast<size_t>(w) * static_cast<size_t>(h);
    // At most one run for every two pixels of a row, and one for a row's end.
    const size_t maxRuns = static_cast<size_t>(w / 2 + 1) * static_cast<size_t>(h);
    HANDLE heap = ::GetProcessHeap();
    auto* pixels = static_cast<BYTE*>(::HeapAlloc(heap, 0, pixelCount * 4));
    auto* data = static_cast<RGNDATA*>(::HeapAlloc(heap, 0, sizeof(RGNDATAHEADER) + maxRuns * sizeof(RECT)));
    HBITMAP picture = static_cast<HBITMAP>(::GetCurrentObject(hdcPicture, OBJ_BITMAP));
    HRGN region = nullptr;
    if (pixels != nullptr && data != nullptr && picture != nullptr &&
        ::GetDIBits(hdcPicture, picture, 0, static_cast<UINT>(h), pixels, &info, DIB_RGB_COLORS) == h)
    {
        RECT* runs = reinterpret_cast<RECT*>(data->Buffer);
        DWORD count = 0;
        for (int y = 0; y < h; ++y)
        {
            const BYTE* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
            int x = 0;
            while (x < w)
            {
                const int start = x;
                while (x < w && RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]) != crKey)
                    ++x;
                if (x > start)
                    runs[count++] = {start, y, x, y + 1};
                ++x;   // over the key pixel that ended the run
            }
        }
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = count;
        data->rdh.nRgnSize = count * sizeof(RECT);
        data->rdh.rcBound = {0, 0, w, h};
        region = count > 0 ? ::ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + count * sizeof(RECT), data)
                           : ::CreateRectRgn(0, 0, 0, 0);
    }
    if (pixels != nullptr)
        ::HeapFree(heap, 0, pixels);
    if (data != nullptr)
        ::HeapFree(heap, 0, data);
    return region;
}

HRGN CRegionBitmap::GetRegion(COLORREF crKey, const RECT* lprcKeep)
{
    const CSize size = GetSize();
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    auto picture = mem.Select(*this);
    m_rgn.DeleteObject();   // every call builds the region anew

    const bool keepNothing = lprcKeep == nullptr || CRect(*lprcKeep).IsRectNull();
    if (keepNothing)
    {
        m_rgn.Attach(CreateRunRegion(mem, size.cx, size.cy, crKey));
    }
    else if (m_rgn.CreateRectRgn(0, 0, size.cx, size.cy))
    {
        const RECT& keep = *lprcKeep;
        for (int y = 0; y < size.cy; ++y)
        {
            for (int x = 0; x < size.cx; ++x)
            {
                const bool kept = keep.left <= x && x < keep.right && keep.top < y && y < keep.bottom;
                if (kept || mem.GetPixel(x, y) != crKey)
                    continue;
                HRGN pixel = ::CreateRectRgn(x, y, x + 1, y + 1);
                if (pixel != nullptr)
                {
                    // The pixel lies inside the region, so XOR cuts it out.
                    m_rgn.CombineRgn(m_rgn, pixel, RGN_XOR);
                    ::DeleteObject(pixel);
                }
            }
        }
    }
    return m_rgn;
}

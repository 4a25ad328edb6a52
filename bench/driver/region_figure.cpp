/*
 * Times how long CRegionBitmap::GetRegion takes to build a region from bitmap 130 of a module
 * loaded as data, writing one JSON line per repetition. The first region is also checked: its
 * area, summed from the region's rectangles, must equal the count of pixels whose colour is not
 * kKey. ReadPixels fetches the pixels as a 32-bit DIB and AsPixel puts the key in the same byte
 * order, so the two can be compared directly. A load failure or an area mismatch is written as an
 * error record and makes the result false.
 */
#include "bench/driver/region_figure.h"

#include <windows.h>

#include <vector>

#include "controls/region_bitmap.h"

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr UINT kBackgroundBitmap = 130;

// The picture's pixels as 0x00RRGGBB, rows top to bottom, read in one call.
std::vector<DWORD> ReadPixels(HBITMAP bitmap, int w, int h)
{
    std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    // GetDIBits returns the number of rows copied; anything short of h empties the vector, which
    // the caller reports as a failure.
    int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != h)
        pixels.clear();
    return pixels;
}

// COLORREF is 0x00BBGGRR; a 32-bit DIB pixel is 0x00RRGGBB.
DWORD AsPixel(COLORREF colour)
{
    // E.g. RGB(1,2,3) is COLORREF 0x00030201 and becomes pixel 0x00010203.
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Area of a region: the sum of its rectangles' areas.
long long RegionArea(HRGN region, DWORD& rectCount)
{
    rectCount = 0;
    // Called with no buffer, it returns the size needed; a failure yields -1, which no pixel count
    // can equal.
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0)
        return -1;
    std::vector<BYTE> data(size);
    if (GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) == 0)
        return -1;
    const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
    // The rectangles start dwSize bytes into the data, right after the header.
    const auto* rects = reinterpret_cast<const RECT*>(data.data() + header->dwSize);
    rectCount = header->nCount;
    long long area = 0;
    for (DWORD i = 0; i < header->nCount; ++i)
        area += static_cast<long long>(rects[i].right - rects[i].left) * (rects[i].bottom - rects[i].top);
    return area;
}

}  // namespace

bool RegionFigure(const std::wstring& module, int reps, const BenchOutput& out)
{
    auto fail = [&](const std::string& what) {
        out.Line(Json().Str("figure", "region").Str("error", what));
        fprintf(stderr, "bench_driver: region: %s\n", what.c_str());
        return false;
    };
    HMODULE resources = LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HBITMAP loaded = resources != nullptr ? LoadBitmapW(resources, MAKEINTRESOURCEW(kBackgroundBitmap)) : nullptr;
    if (loaded == nullptr)
        return fail("no bitmap 130 in " + Utf8(module));
    CRegionBitmap picture;
    picture.Attach(loaded);
    const CSize size = picture.GetSize();

    // What the region must be, counted from the pixels themselves.
    const std::vector<DWORD> pixels = ReadPixels(loaded, size.cx, size.cy);
    long long opaque = 0;
    for (DWORD p : pixels)
        opaque += (p & 0xFFFFFF) != AsPixel(kKey);
    if (pixels.empty())
        return fail("cannot read the pixels of bitmap 130");

    bool ok = true;
    const RECT keepNothing = {0, 0, 0, 0};
    for (int rep = 0; rep < reps; ++rep)
    {
        Stopwatch clock;
        HRGN ours = picture.GetRegion(kKey, &keepNothing);
        const double oursMs = clock.Lap();
        out.Line(Json().Str("figure", "region").Str("contender", "ours").Num("round", rep).Bool("warmup", rep == 0)
                     .Num("ms", oursMs));
        // Only the first repetition is checked and marked as warmup; the later ones are only
        // timed.
        if (rep == 0)
        {
            DWORD rects = 0;
            const long long area = RegionArea(ours, rects);
            out.Line(Json().Str("figure", "region_check").Num("width", size.cx).Num("height", size.cy)
                         .Num("opaque_pixels", static_cast<double>(opaque)).Num("region_area", static_cast<double>(area))
                         .Num("rects", rects));
            // A mismatch keeps ok false, but the remaining repetitions are still timed.
            if (area != opaque)
                ok = fail("the region's area " + std::to_string(area) + " is not the picture's " +
                          std::to_string(opaque) + " opaque pixels");
        }
    }
    FreeLibrary(resources);
    return ok;
}

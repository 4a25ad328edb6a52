// CRegionBitmap: sizes, copies, the nine-grid resize and the key-colour
// region, checked through pixels drawn into DIB sections and regions read
// back from the platform.
#include "controls/region_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/controls/host.h"
#include "tests/controls/test_ids.h"

namespace {

const COLORREF kKey = RGB(255, 0, 255);

// The picture's own pixels, read through a memory DC.
Image PixelsOf(const CRegionBitmap& bitmap)
{
    const CSize size = bitmap.GetSize();
    Canvas canvas(size.cx, size.cy, RGB(1, 2, 3));
    EXPECT_TRUE(bitmap.Draw(canvas.dc(), 0, 0));
    return canvas.Read();
}

// The rectangles of a region, as the platform stores them.
std::vector<RECT> RectsOf(HRGN region)
{
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (size == 0 || GetRegionData(region, size, data) == 0)
        return {};
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

}  // namespace

TEST(RegionBitmap, LoadsFromResourcesAndReportsItsSize)
{
    CRegionBitmap grid(IDB_GRID);
    ASSERT_NE(nullptr, grid.m_hObject);
    EXPECT_EQ(111, grid.GetSize().cx);
    EXPECT_EQ(22, grid.GetSize().cy);

    CRegionBitmap missing(IDB_MISSING);
    EXPECT_EQ(nullptr, missing.m_hObject) << "a failed load leaves the object empty";
    EXPECT_EQ(0, missing.GetSize().cx);

    // It is a CBitmap as far as run-time class information goes.
    EXPECT_STREQ("CBitmap", grid.GetRuntimeClass()->m_lpszClassName);
}

TEST(RegionBitmap, DrawReproducesThePictureAtItsPlace)
{
    CRegionBitmap grid(IDB_GRID);
    const Image source = PixelsOf(grid);
    // The nine-grid picture has a distinct colour in each corner pixel.
    ASSERT_NE(source.At(0, 0), source.At(110, 21));

    Canvas canvas(130, 40, RGB(1, 2, 3));
    EXPECT_TRUE(grid.Draw(canvas.dc(), 7, 9));
    const Image drawn = canvas.Read();
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 130; ++x)
        {
            const bool inside = x >= 7 && x < 7 + 111 && y >= 9 && y < 9 + 22;
            const COLORREF expected = inside ? source.At(x - 7, y - 9) : RGB(1, 2, 3);
            wrong += drawn.At(x, y) != expected;
        }
    EXPECT_EQ(0, wrong);
}

TEST(RegionBitmap, DrawStretchedDoublesEveryPixel)
{
    CRegionBitmap grid(IDB_GRID);
    const Image source = PixelsOf(grid);
    Canvas canvas(222, 44, RGB(1, 2, 3));
    EXPECT_TRUE(grid.DrawStretched(canvas.dc(), RECT{0, 0, 222, 44}));
    const Image drawn = canvas.Read();
    int wrong = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 222; ++x)
            wrong += drawn.At(x, y) != source.At(x / 2, y / 2);
    EXPECT_EQ(0, wrong);
}

TEST(RegionBitmap, NineGridKeepsTheFrameAndStretchesTheInside)
{
    // 111 x 22 into 150 x 30 with 5-pixel corners. The picture's edges carry
    // one colour per row (top, bottom) or per column (left, right), so each
    // target pixel comes from a known source pixel whatever the stretch.
    CRegionBitmap grid(IDB_GRID);
    const Image source = PixelsOf(grid);
    const int W = 150, H = 30, w = 111, h = 22, c = 5;
    Canvas canvas(W + 20, H + 20, RGB(1, 2, 3));
    ASSERT_TRUE(grid.DrawNineGrid(canvas.dc(), RECT{10, 10, 10 + W, 10 + H}, SIZE{c, c}));
    const Image drawn = canvas.Read();

    auto sourceColumn = [&](int x) { return x < c ? x : x >= W - c ? x - (W - w) : c + 1; };
    auto sourceRow = [&](int y) { return y < c ? y : y >= H - c ? y - (H - h) : c + 1; };
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const COLORREF expected = source.At(sourceColumn(x), sourceRow(y));
            if (drawn.At(10 + x, 10 + y) != expected && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << drawn.At(10 + x, 10 + y)
                              << " not " << expected;
        }
    EXPECT_EQ(0, wrong);
    // Nothing outside the target rectangle.
    EXPECT_EQ(RGB(1, 2, 3), drawn.At(9, 9));
    EXPECT_EQ(RGB(1, 2, 3), drawn.At(10 + W, 10 + H));
}

TEST(RegionBitmap, NineGridRefusesSizesWithoutRoomForTheCorners)
{
    CRegionBitmap grid(IDB_GRID);   // 111 x 22
    CRegionBitmap small(IDB_KEY_ROWS);   // 8 x 4
    const struct
    {
        const CRegionBitmap* bitmap;
        int width, height;
        BOOL expected;
    } cases[] = {
        {&grid, 10, 30, FALSE},   // target width = two corners
        {&grid, 150, 10, FALSE},  // target height = two corners
        {&grid, 11, 11, TRUE},    // one pixel to spare in each direction
        {&small, 150, 30, FALSE}, // the picture itself is too small
    };
    for (const auto& c : cases)
    {
        Canvas canvas(160, 40, RGB(1, 2, 3));
        EXPECT_EQ(c.expected, c.bitmap->DrawNineGrid(canvas.dc(), RECT{0, 0, c.width, c.height}, SIZE{5, 5}))
            << c.width << " x " << c.height;
        const Image drawn = canvas.Read();
        EXPECT_EQ(c.expected ? 160 * 40 - c.width * c.height : 160 * 40, drawn.Count(RGB(1, 2, 3)))
            << "a refusal draws nothing, a resize fills exactly the target; " << c.width << " x " << c.height;
    }
}

TEST(RegionBitmap, RegionIsTheUnionOfOpaqueRuns)
{
    // Row 0 begins with two key pixels, row 1 has key pixels at 2 and 6,
    // row 2 has none, row 3 is all key.
    CRegionBitmap bitmap(IDB_KEY_ROWS);
    HRGN region = bitmap.GetRegion(kKey, nullptr);
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(region, bitmap.GetLastRegion());

    const std::vector<RECT> expected = {
        {2, 0, 8, 1},                              // run after the leading key pixels
        {0, 1, 2, 2}, {3, 1, 6, 2}, {7, 1, 8, 2},  // split by the holes
        {0, 2, 8, 3},                              // whole row
    };
    const std::vector<RECT> actual = RectsOf(region);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(SameRect(expected[i], actual[i]))
            << "rect " << i << ": " << actual[i].left << "," << actual[i].top << "," << actual[i].right << ","
            << actual[i].bottom;

    // The same with the empty rectangle spelt out.
    const RECT none = {0, 0, 0, 0};
    EXPECT_EQ(expected.size(), RectsOf(bitmap.GetRegion(kKey, &none)).size());
}

TEST(RegionBitmap, AllKeyGivesAnEmptyRegionAndNoKeyTheWholeBitmap)
{
    RECT box;
    CRegionBitmap allKey(IDB_ALL_KEY);
    EXPECT_EQ(NULLREGION, GetRgnBox(allKey.GetRegion(kKey, nullptr), &box));

    // A pixel of RGB(254, 0, 255) is no key: only the exact colour counts.
    CRegionBitmap noKey(IDB_NO_KEY);
    HRGN region = noKey.GetRegion(kKey, nullptr);
    EXPECT_EQ(SIMPLEREGION, GetRgnBox(region, &box));
    EXPECT_TRUE(SameRect(RECT{0, 0, 7, 3}, box));
}

TEST(RegionBitmap, KeepRectangleKeepsKeyPixelsInside)
{
    // Keep covers columns 0..2 and, its top being exclusive, rows 1..2.
    const RECT keep = {0, 0, 3, 3};
    CRegionBitmap bitmap(IDB_KEY_ROWS);
    HRGN region = bitmap.GetRegion(kKey, &keep);
    const Image pixels = PixelsOf(bitmap);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool kept = x < 3 && y > 0 && y < 3;
            const bool expected = pixels.At(x, y) != kKey || kept;
            EXPECT_EQ(expected, PtInRegion(region, x, y) != FALSE) << x << "," << y;
        }
    // (2, 1) is a key pixel inside the rectangle; (0, 0) and (1, 0) are key
    // pixels on its excluded top row.
    EXPECT_TRUE(PtInRegion(region, 2, 1));
    EXPECT_FALSE(PtInRegion(region, 0, 0));
}

TEST(RegionBitmap, RegionIsKeptUntilRebuiltAndDeletedWithTheObject)
{
    HRGN first = nullptr;
    HGDIOBJ picture = nullptr;
    {
        CRegionBitmap bitmap(IDB_KEY_ROWS);
        first = bitmap.GetRegion(kKey, nullptr);
        // A new picture leaves the region built from the old one in place.
        ASSERT_TRUE(bitmap.LoadBitmap(IDB_ALL_KEY));
        EXPECT_EQ(first, bitmap.GetLastRegion());
        RECT box;
        EXPECT_EQ(COMPLEXREGION, GetRgnBox(first, &box));
        // The next GetRegion replaces it.
        HRGN second = bitmap.GetRegion(kKey, nullptr);
        EXPECT_EQ(NULLREGION, GetRgnBox(second, &box));
        if (second != first)
        {
            EXPECT_EQ(0u, GetObjectType(first)) << "the replaced region was not deleted";
        }
        first = second;
        picture = bitmap.m_hObject;
    }
    EXPECT_EQ(0u, GetObjectType(first)) << "region outlived its object";
    EXPECT_EQ(0u, GetObjectType(picture)) << "bitmap outlived its object";
}

TEST(RegionBitmap, RunRegionOfADrawnPicture)
{
    // The run scan works on any DC: a picture drawn here with a hole.
    Canvas canvas(5, 2, RGB(9, 9, 9));
    SetPixel(canvas.dc(), 2, 0, kKey);
    SetPixel(canvas.dc(), 0, 1, kKey);
    HRGN region = CreateRunRegion(canvas.dc(), 5, 2, kKey);
    const std::vector<RECT> rects = RectsOf(region);
    ASSERT_EQ(3u, rects.size());
    EXPECT_TRUE(SameRect(RECT{0, 0, 2, 1}, rects[0]));
    EXPECT_TRUE(SameRect(RECT{3, 0, 5, 1}, rects[1]));
    EXPECT_TRUE(SameRect(RECT{1, 1, 5, 2}, rects[2]));
    DeleteObject(region);
}

// A bitmap from the program's resources with the drawing and shaping
// operations of the skin: its size, a copy at natural size, a stretched copy,
// a nine-grid resize and the region of its pixels that are not of a key
// colour.
#pragma once

#include <windows.h>

#include "framework/gdi.h"

class CRegionBitmap : public CBitmap
{
public:
    CRegionBitmap() = default;
    // Loads the bitmap from the resource module; a failed load leaves the
    // object empty.
    explicit CRegionBitmap(UINT nIDResource);
    explicit CRegionBitmap(const wchar_t* pszResourceName);
    // The region goes first, then the bitmap.
    ~CRegionBitmap() override;

    // Width and height in pixels; 0 x 0 when the object holds no bitmap.
    CSize GetSize() const;

    // Copies the whole bitmap with its top-left corner at (x, y).
    BOOL Draw(HDC hdc, int x, int y) const;
    // Stretches the whole bitmap onto rc, in the target's stretch mode.
    BOOL DrawStretched(HDC hdc, const RECT& rc) const;
    // Resizes the bitmap into rc keeping corners and edges szCorner thick at
    // natural size. FALSE, and nothing drawn, when the target or the bitmap
    // is not larger than two corners in either direction.
    BOOL DrawNineGrid(HDC hdc, const RECT& rc, SIZE szCorner) const;

    // Builds the region of the pixels that are not crKey, keeps it (deleting
    // the one built before) and returns it; the handle stays owned by this
    // object. With lprcKeep the empty rectangle the region is the union of
    // the opaque horizontal runs; otherwise every key pixel is cut out except
    // those inside lprcKeep (left <= x < right, top < y < bottom). A null
    // lprcKeep counts as the empty rectangle.
    HRGN GetRegion(COLORREF crKey, const RECT* lprcKeep);

    // The region last built by GetRegion, or null.
    HRGN GetLastRegion() const { return m_rgn; }

private:
    CRgn m_rgn;
};

// The union of the horizontal runs of pixels that differ from crKey in the
// w x h picture selected into hdcPicture, built row by row, runs left to
// right. Returns a new region (empty when every pixel is the key), or null
// when the platform refuses a region.
HRGN CreateRunRegion(HDC hdcPicture, int w, int h, COLORREF crKey);

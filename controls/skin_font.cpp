#include "controls/skin_font.h"

int SkinFontHeight(int nPointTenths)
{
    const long long pixels = static_cast<long long>(nPointTenths) * kSkinDpi / 720;
    return static_cast<int>(pixels < 0 ? pixels : -pixels);
}

BOOL CreateSkinDialogFont(HFONT hDialogFont, CFont& font)
{
    LOGFONTW lf = {};
    // A height that is not negative was not made from a point size.
    if (hDialogFont == nullptr || ::GetObjectW(hDialogFont, sizeof(lf), &lf) != sizeof(lf) || lf.lfHeight >= 0)
        return FALSE;
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (dpi <= 0)
        return FALSE;
    // The dialog manager's height is -MulDiv(points, dpi, 72). At 72 DPI or
    // more, rounding it back gives the whole point size exactly (the first
    // rounding moves it by at most half a pixel, under half a point).
    const int points = ::MulDiv(-lf.lfHeight, 72, dpi);
    lf.lfHeight = -::MulDiv(points, kSkinDpi, 72);
    lf.lfWidth = 0;
    return font.CreateFontIndirect(&lf);
}

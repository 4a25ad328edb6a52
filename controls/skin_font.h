// Text sizes of the skin.
//
// The skin is a picture of fixed pixels drawn for 96 DPI, and its texts must
// keep the pixel heights they have there. A program without a manifest is
// told the screen's real DPI (on XP at every setting, on Vista and 7 at 125 %
// and wherever XP-style scaling is chosen), so a point size measured on the
// screen, or a dialog font, would outgrow the picture. Skin texts measure
// their points at kSkinDpi instead.
#pragma once

#include <windows.h>

#include "framework/gdi.h"

const int kSkinDpi = 96;

// The font height (negative: the character height) in pixels of
// nPointTenths tenths of a point on the skin, truncated toward zero as
// CFont::CreatePointFont truncates: 110 gives -14, 100 gives -13, 90 gives -12.
int SkinFontHeight(int nPointTenths);

// Makes font a copy of hDialogFont, which the dialog manager made for the
// screen's DPI from a whole point size, at the height that point size gets
// at kSkinDpi. FALSE when hDialogFont is no font, has no character height
// (so was not made from points) or the copy fails.
BOOL CreateSkinDialogFont(HFONT hDialogFont, CFont& font);

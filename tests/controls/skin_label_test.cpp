// CSkinLabel on real static controls of a window on the test display: fonts,
// colours, backgrounds, blinking, embossing, rotation and links, read back as
// pixels from the screen.
#include "controls/skin_label.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "tests/controls/host.h"
#include "tests/controls/test_ids.h"

namespace {

// Matches HostWindow's default background and is passed to it explicitly, so any pixel a
// transparent label leaves alone reads back as this colour.
const COLORREF kHostGreen = RGB(0, 160, 0);
const COLORREF kNavy = RGB(0, 0, 128);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);

// A font without smoothing: every text pixel has the text colour.
LOGFONTW CrispFont(int height = -16, LONG weight = FW_BOLD)
{
    // Zeroed first so that every field not set here takes its default. NONANTIALIASED_QUALITY
    // matters because several tests check that the background and text colour counts add up to the
    // whole area, which only holds when no glyph edge is blended.
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    wcscpy(lf.lfFaceName, L"Arial");
    return lf;
}

// Each test gets a fresh 600 x 400 green host at (100, 100) on the test display. Every label is a
// child of it.
class SkinLabelTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_host.Create(100, 100, 600, 400)); }

    // Labels sit behind unique_ptr so that references handed out stay valid when the vector
    // reallocates. EXPECT rather than ASSERT is used because gtest's ASSERT macros can only be
    // used in functions returning void.
    CSkinLabel& Label(const wchar_t* text, const RECT& rc, DWORD style = SS_LEFT, UINT id = 200)
    {
        m_labels.push_back(std::make_unique<CSkinLabel>());
        CSkinLabel& label = *m_labels.back();
        EXPECT_TRUE(label.Create(text, WS_CHILD | WS_VISIBLE | style, rc, &m_host, id));
        return label;
    }

    // Repaints before capturing because no messages are pumped in between. Without it, the capture
    // could show what was drawn before the last setter.
    static Image Shown(CSkinLabel& label)
    {
        label.RedrawWindow();
        return CaptureWindow(label);
    }

    HostWindow m_host{kHostGreen};
    std::vector<std::unique_ptr<CSkinLabel>> m_labels;   // destroyed before the host
};

// The same text drawn by the test itself, transparently over a background,
// for comparison with what a label drew.
Image Reference(int width, int height, COLORREF background, const LOGFONTW& lf, COLORREF colour,
                const wchar_t* text, UINT flags)
{
    // The canvas starts filled with the background, and TRANSPARENT mode leaves it under the
    // glyphs, as with a transparent label over the host. The old font is put back before
    // returning: `font` is destroyed before `canvas`, and it must not still be selected then.
    Canvas canvas(width, height, background);
    CFont font;
    font.CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), colour);
    RECT rc = {0, 0, width, height};
    DrawTextW(canvas.dc(), text, -1, &rc, flags);
    SelectObject(canvas.dc(), old);
    return canvas.Read();
}

// Returns -1 on a size mismatch, so both EXPECT_EQ(0, …) and EXPECT_GT(…, 0) fail on it rather
// than passing by accident.
int Differences(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

}  // namespace

// (0, 29) and (199, 29) are the bottom corners of the 200 x 30 label, away from the text. The
// bounds of everything not button face must start near the top-left corner.
TEST_F(SkinLabelTest, DefaultLabelPaintsButtonFaceBehindWindowText)
{
    CSkinLabel& label = Label(L"Hello", RECT{10, 10, 210, 40});
    const Image image = Shown(label);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(199, 29));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(0, 29));
    EXPECT_GT(image.Count(GetSysColor(COLOR_WINDOWTEXT)), 10);
    const RECT text = image.BoundsOfOther(GetSysColor(COLOR_BTNFACE));
    EXPECT_LT(text.left, 4) << "left-aligned";
    EXPECT_LT(text.top, 6);
}

// The static control gets a 48-pixel font before the CSkinLabel binds it, so the label must take
// the font over from the control. The 30 and 20 pixel limits separate that font from the system
// font.
TEST_F(SkinLabelTest, TakesOverTheFontOfTheControlItBinds)
{
    // A template control with a large font, bound afterwards.
    HWND control = CreateWindowExW(0, L"STATIC", L"H", WS_CHILD | WS_VISIBLE, 10, 10, 200, 80, m_host, nullptr,
                                   nullptr, nullptr);
    LOGFONTW lf = CrispFont(-48);
    CFont big;
    ASSERT_TRUE(big.CreateFontIndirect(&lf));
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(big)), FALSE);
    CSkinLabel bound;
    ASSERT_TRUE(bound.SubclassWindow(control));
    const RECT large = Shown(bound).BoundsOf(GetSysColor(COLOR_WINDOWTEXT));

    // One without a font uses the system font.
    CSkinLabel& plain = Label(L"H", RECT{250, 10, 450, 90});
    const RECT small = Shown(plain).BoundsOf(GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_GE(large.bottom - large.top, 30);
    EXPECT_LT(small.bottom - small.top, 20);
}

// The second comparison uses a font one pixel taller and must differ. This proves the pixel
// comparison can tell the heights apart, so the first one really pins the height.
TEST_F(SkinLabelTest, PointSizesGiveTheWizardsCharacterHeights)
{
    // The wizard's title: dark red bold "Arial", transparent, at sizes 9 to 11.
    const wchar_t text[] = L"Strandvue - Installation Wizard";
    const struct
    {
        int points;
        int height;
    } cases[] = {{9, 12}, {10, 13}, {11, 14}};
    for (const auto& c : cases)
    {
        // Each round creates a new label with the same id and destroys its window at the end. The
        // CSkinLabel objects stay in m_labels until the fixture goes.
        CSkinLabel& label = Label(L"", RECT{10, 10, 310, 40});
        // 0x55 as a COLORREF is RGB(85, 0, 0), since red is the low byte.
        label.SetText(text)
            .SetTextColor(0x55)
            .SetFontName(L"Arial", 0)
            .SetFontSize(c.points)
            .SetFontBold(TRUE)
            .SetTransparent(TRUE);
        // Captured without a redraw: the transparent label's setters repaint at once.
        const Image shown = CaptureWindow(label);

        LOGFONTW lf = {};
        lf.lfHeight = -c.height;
        lf.lfWeight = FW_BOLD;
        wcscpy(lf.lfFaceName, L"Arial");
        EXPECT_EQ(0, Differences(shown, Reference(300, 30, kHostGreen, lf, 0x55, text, DT_LEFT | DT_WORDBREAK)))
            << c.points << " points should draw like a font of height -" << c.height;
        lf.lfHeight = -(c.height + 1);
        EXPECT_GT(Differences(shown, Reference(300, 30, kHostGreen, lf, 0x55, text, DT_LEFT | DT_WORDBREAK)), 0)
            << "the comparison cannot tell heights apart";
        EXPECT_GT(shown.Count(0x55), 10);
        // (299, 29) is the label's bottom-right pixel. It must show the host's green, not a fill
        // of the label's own.
        EXPECT_EQ(kHostGreen, shown.At(299, 29)) << "no background of its own";
        label.DestroyWindow();
    }
}

// The label is set up before Create, so the setters can only store values. The chained result must
// be the same object.
TEST_F(SkinLabelTest, SettersChainAndStoreValuesBeforeTheWindowExists)
{
    CSkinLabel label;
    CSkinLabel& chained = label.SetText(L"x").SetTextColor(kRed).SetBkColor(kNavy).SetFontBold(TRUE);
    EXPECT_EQ(&label, &chained);
    // The colours set before the window exists apply once it does (the
    // font comes from the control then).
    ASSERT_TRUE(label.Create(L"Text", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, &m_host, 201));
    const Image image = Shown(label);
    // (99, 29) is the bottom-right pixel of the 100 x 30 label, so it shows the navy background
    // rather than text.
    EXPECT_EQ(kNavy, image.At(99, 29));
    EXPECT_GT(image.Count(kRed), 5);
}

// Each sum equal to 100 * 30 means every pixel is either background or text. Switching
// transparency must swap navy for host green and back.
TEST_F(SkinLabelTest, SolidBackgroundAndItsTransparentSwitch)
{
    CSkinLabel& label = Label(L"Text", RECT{10, 10, 110, 40});
    label.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    Image image = Shown(label);
    EXPECT_EQ(100 * 30, image.Count(kNavy) + image.Count(kWhite));
    EXPECT_GT(image.Count(kWhite), 10);

    label.SetTransparent(TRUE);
    image = CaptureWindow(label);   // RedrawLabel repainted parent and label
    EXPECT_EQ(100 * 30, image.Count(kHostGreen) + image.Count(kWhite));
    EXPECT_GT(image.Count(kWhite), 10);

    label.SetTransparent(FALSE);
    image = CaptureWindow(label);
    EXPECT_EQ(100 * 30, image.Count(kNavy) + image.Count(kWhite)) << "background and buffer are back";
    // The check expects that turning transparency off restores navy painting while leaving
    // WS_EX_TRANSPARENT set.
    EXPECT_NE(0u, label.GetExStyle() & WS_EX_TRANSPARENT) << "the style stays";
}

// Eight W's give a wide text box, and "I" must end before half its right edge.
TEST_F(SkinLabelTest, TextChangesOfATransparentLabelShowAtOnce)
{
    CSkinLabel& label = Label(L"WWWWWWWW", RECT{10, 10, 210, 40});
    label.SetTextColor(kWhite).SetLogFont(CrispFont()).SetTransparent(TRUE);
    const RECT wide = CaptureWindow(label).BoundsOf(kWhite);
    // No messages run between the change and the read-back: the setter
    // repaints the parent's background under the label and then the label.
    label.SetText(L"I");
    const Image after = CaptureWindow(label);
    const RECT narrow = after.BoundsOf(kWhite);
    EXPECT_LT(narrow.right, wide.right / 2);
    // A pixel just inside the old text's right edge, at mid-height, must show host green. That
    // proves the parent's background was repainted under the label before the new text.
    EXPECT_EQ(kHostGreen, after.At(wide.right - 2, (wide.top + wide.bottom) / 2)) << "old text left behind";
}

// With 50 columns and at most 100 bands there is one band per column. Colour i is 255 * i / 50
// truncated: column 1 gives 5, column 49 gives 249.
TEST_F(SkinLabelTest, GradientOfFiftyPixelsHasOneBandPerColumn)
{
    CSkinLabel& label = Label(L"", RECT{10, 10, 60, 30});
    label.SetBkColor(RGB(0, 0, 0), RGB(255, 255, 255), TRUE);
    const Image image = CaptureWindow(label);
    ASSERT_EQ(50, image.width);
    EXPECT_EQ(RGB(0, 0, 0), image.At(0, 10));
    EXPECT_EQ(RGB(5, 5, 5), image.At(1, 10));
    EXPECT_EQ(RGB(249, 249, 249), image.At(49, 10));
    for (int x = 1; x < 50; ++x)
    {
        EXPECT_GT(GetRValue(image.At(x, 10)), GetRValue(image.At(x - 1, 10))) << "column " << x;
        // Each column must be one colour from its top row (0) to its bottom row (19).
        EXPECT_EQ(image.At(x, 0), image.At(x, 19)) << "column " << x;
    }
}

// For 150 pixels the band count is capped at 100. The band width is 150 / 100 = 1, so columns
// 0..98 are one band each and the last band takes the remaining 51 columns.
TEST_F(SkinLabelTest, GradientWiderThanAHundredPixelsHasAHundredBands)
{
    CSkinLabel& label = Label(L"", RECT{10, 10, 160, 30});
    label.SetBkColor(RGB(0, 0, 0), RGB(200, 100, 50), TRUE);
    const Image image = CaptureWindow(label);
    ASSERT_EQ(150, image.width);
    int bands = 1;
    for (int x = 1; x < 150; ++x)
        bands += image.At(x, 5) != image.At(x - 1, 5);
    EXPECT_EQ(100, bands);
    for (int x = 99; x < 150; ++x)
        EXPECT_EQ(image.At(99, 5), image.At(x, 5)) << "the last band is 51 pixels wide; column " << x;
    EXPECT_NE(image.At(98, 5), image.At(99, 5));
}

// The rectangle starts at x = 1 and ends above row 3 on a 12 x 4 canvas. That leaves untouched
// pixels to the left, right and below for the checks.
TEST(DrawGradient, BandsAndSteps)
{
    const struct
    {
        // The expected bands follow colour = left + (right - left) * i / n, with n the smaller of
        // maxBands and the width, and the last band taking the leftover pixels.
        const char* name;
        int width;
        COLORREF left, right;
        int maxBands;
        std::vector<std::pair<int, COLORREF>> bands;   // width and colour of each band, left to right
    } cases[] = {
        {"falling and rising components", 10, RGB(255, 0, 0), RGB(0, 0, 255), 3,
         {{3, RGB(255, 0, 0)}, {3, RGB(170, 0, 85)}, {4, RGB(85, 0, 170)}}},
        {"one band", 10, RGB(10, 20, 30), RGB(200, 200, 200), 1, {{10, RGB(10, 20, 30)}}},
        {"more bands than pixels", 3, RGB(0, 0, 0), RGB(30, 60, 90), 100,
         {{1, RGB(0, 0, 0)}, {1, RGB(10, 20, 30)}, {1, RGB(20, 40, 60)}}},
        {"no width", 0, RGB(10, 20, 30), RGB(0, 0, 0), 100, {}},
    };
    // With no width no band is checked, x stays 1, and that pixel must keep the canvas colour.
    for (const auto& c : cases)
    {
        Canvas canvas(12, 4, RGB(1, 2, 3));
        CSkinLabel::DrawGradient(canvas.dc(), RECT{1, 0, 1 + c.width, 3}, c.left, c.right, c.maxBands);
        const Image image = canvas.Read();
        int x = 1;
        for (const auto& band : c.bands)
            for (int i = 0; i < band.first; ++i, ++x)
            {
                EXPECT_EQ(band.second, image.At(x, 0)) << c.name << ", column " << x;
                EXPECT_EQ(band.second, image.At(x, 2)) << c.name << ", column " << x;
            }
        EXPECT_EQ(RGB(1, 2, 3), image.At(0, 0)) << c.name << ": drew left of the rectangle";
        EXPECT_EQ(RGB(1, 2, 3), image.At(x, 0)) << c.name << ": drew right of the rectangle";
        EXPECT_EQ(RGB(1, 2, 3), image.At(1, 3)) << c.name << ": drew below the rectangle";
        // The checks expect the DC to be left with the stock null pen selected.
        EXPECT_EQ(GetStockObject(NULL_PEN), GetCurrentObject(canvas.dc(), OBJ_PEN)) << c.name;
    }
}

// The cases show that SS_CENTERIMAGE forces DT_CENTER even over SS_RIGHT. It adds DT_VCENTER |
// DT_SINGLELINE only when the text has no "\r\n", since a lone "\n" still counts as one line. It
// also drops DT_WORDBREAK and tab expansion. SS_NOTIFY has no effect, and SS_SIMPLE maps like
// SS_LEFT.
TEST(LabelFormat, FlagsFromStyleAndText)
{
    const struct
    {
        DWORD style;
        const wchar_t* text;
        UINT flags;
    } cases[] = {
        {SS_LEFT, L"a", DT_LEFT | DT_WORDBREAK},
        {SS_CENTER, L"a", DT_CENTER | DT_WORDBREAK},
        {SS_RIGHT, L"a", DT_RIGHT | DT_WORDBREAK},
        {SS_LEFTNOWORDWRAP, L"a", DT_LEFT},
        {SS_SIMPLE, L"a", DT_LEFT | DT_WORDBREAK},
        {SS_RIGHT | SS_NOTIFY, L"a\tb", DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS},
        {SS_LEFTNOWORDWRAP, L"\t", DT_LEFT | DT_EXPANDTABS},
        {SS_RIGHT | SS_CENTERIMAGE, L"a\tb", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {SS_LEFT | SS_CENTERIMAGE, L"a\r\nb", DT_CENTER},
        {SS_LEFT | SS_CENTERIMAGE, L"a\nb", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {SS_LEFT | SS_NOPREFIX, L"R&D", DT_LEFT | DT_WORDBREAK | DT_NOPREFIX},
        {SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, L"a", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.flags, CSkinLabel::FormatFlags(c.style, c.text)) << std::hex << c.style;
}

// In a 200 x 60 label, one line must centre on (100, 30). Two lines are centred across but start
// at the top.
TEST_F(SkinLabelTest, CentreImageCentresOneLineBothWaysAndTwoLinesAcross)
{
    CSkinLabel& one = Label(L"Mid", RECT{10, 10, 210, 70}, SS_LEFT | SS_CENTERIMAGE);
    one.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    const RECT a = Shown(one).BoundsOf(kWhite);
    EXPECT_NEAR(100, (a.left + a.right) / 2, 3);
    EXPECT_NEAR(30, (a.top + a.bottom) / 2, 4);

    CSkinLabel& two = Label(L"Top\r\nLine", RECT{10, 100, 210, 160}, SS_LEFT | SS_CENTERIMAGE, 201);
    two.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    const RECT b = Shown(two).BoundsOf(kWhite);
    EXPECT_NEAR(100, (b.left + b.right) / 2, 3);
    EXPECT_LT(b.top, 6) << "not centred vertically";
}

// The wizard's texts carry values of setup.ini (the product's name, a folder
// or file name) that may hold "&": with SS_NOPREFIX it is drawn as it stands,
// as "&&" is without; without SS_NOPREFIX it would underline the next letter.
TEST_F(SkinLabelTest, NoPrefixDrawsAmpersandsAsTheyStand)
{
    // All three labels get the same colours and font, so their pixels differ only in how "&" is
    // drawn.
    CSkinLabel& literal = Label(L"R&D Tools", RECT{10, 10, 210, 40}, SS_LEFT | SS_NOPREFIX);
    CSkinLabel& escaped = Label(L"R&&D Tools", RECT{10, 50, 210, 80}, SS_LEFT, 201);
    CSkinLabel& prefixed = Label(L"R&D Tools", RECT{10, 90, 210, 120}, SS_LEFT, 202);
    for (CSkinLabel* label : {&literal, &escaped, &prefixed})
        label->SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    const Image shown = Shown(literal);
    EXPECT_GT(shown.Count(kWhite), 20);
    // Equal pixels with the escaped text show that SS_NOPREFIX drew the single "&" literally.
    // Different pixels for the third label show the prefix underline.
    EXPECT_TRUE(shown.pixels == Shown(escaped).pixels) << "the & of the text is drawn as a character";
    EXPECT_FALSE(shown.pixels == Shown(prefixed).pixels) << "without SS_NOPREFIX the & is a prefix";
}

// The reference is drawn without DT_EXPANDTABS, so its B stays close to the A. The label must
// place B more than 20 pixels further right.
TEST_F(SkinLabelTest, TabsExpand)
{
    CSkinLabel& label = Label(L"A\tB", RECT{10, 10, 310, 40});
    label.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    const RECT expanded = Shown(label).BoundsOf(kWhite);
    const Image plain = Reference(300, 30, kNavy, CrispFont(), kWhite, L"A\tB", DT_LEFT | DT_WORDBREAK);
    const RECT unexpanded = plain.BoundsOf(kWhite);
    EXPECT_GT(expanded.right, unexpanded.right + 20) << "the tab did not move B to the next stop";
}

// The sequence pins the blink order. FlashText(TRUE) alone repaints nothing, a forced paint shows
// the off phase, and each timer tick toggles the text. PumpUntil waits up to its default 5
// seconds.
TEST_F(SkinLabelTest, BlinkingTextDisappearsAndReturnsWithEachTick)
{
    CSkinLabel& label = Label(L"Blink", RECT{10, 10, 110, 40});
    label.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    auto textShown = [&] { return CaptureWindow(label).Count(kWhite) > 10; };
    ASSERT_TRUE(textShown());

    label.FlashText(TRUE);
    EXPECT_TRUE(textShown()) << "starting to blink repaints nothing";
    label.RedrawWindow();
    EXPECT_FALSE(textShown()) << "the off phase comes first";
    EXPECT_TRUE(PumpUntil(textShown)) << "the first tick brought no text";
    EXPECT_TRUE(PumpUntil([&] { return !textShown(); })) << "the second tick left the text";

    // After stopping, one repaint shows the text, and three whole periods of pumping must never
    // hide it again.
    label.FlashText(FALSE);
    label.RedrawWindow();
    EXPECT_TRUE(textShown());
    Pump(3 * CSkinLabel::kFlashPeriod);
    EXPECT_TRUE(textShown()) << "still blinking after FlashText(FALSE)";
}

// Two periods plus a margin let the timer fire at least twice. Every pixel must then still match
// the picture taken before.
TEST_F(SkinLabelTest, FlashBackgroundChangesNothingVisible)
{
    CSkinLabel& label = Label(L"Flash", RECT{10, 10, 110, 40});
    label.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    const Image before = Shown(label);
    label.FlashBackground(TRUE);
    Pump(2 * CSkinLabel::kFlashPeriod + 100);
    EXPECT_EQ(0, Differences(before, Shown(label)));
    label.FlashBackground(FALSE);
}

// The plain white label gives the glyph mask. In the embossed one, the white copy shifted by the
// offset covers the red copy, so red shows only where the first copy is not covered.
TEST_F(SkinLabelTest, EmbossedCopyLiesOnePixelOffOverTheFirst)
{
    const struct
    {
        BOOL downRight;
        int offset;
    } cases[] = {{TRUE, 1}, {FALSE, -1}};
    for (const auto& c : cases)
    {
        CSkinLabel& embossed = Label(L"Emboss", RECT{10, 10, 160, 50});
        embossed.SetBkColor(kNavy).SetTextColor(kRed).SetLogFont(CrispFont(-24)).SetText3DColor(kWhite);
        embossed.SetText3D(TRUE, c.downRight);
        CSkinLabel& plain = Label(L"Emboss", RECT{10, 60, 160, 100}, SS_LEFT, 201);
        plain.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont(-24));
        // Away from the label's edges so that the offset copy is not cut.
        embossed.SetWindowPos(nullptr, 12, 12, 150, 40, SWP_NOZORDER);
        const Image a = Shown(embossed);
        const Image b = Shown(plain);
        int wrong = 0, red = 0;
        // The one-pixel border is skipped so that x - offset and y - offset stay inside the 150 x
        // 40 images for both offsets.
        for (int y = 1; y < 39; ++y)
            for (int x = 1; x < 149; ++x)
            {
                const bool second = b.At(x - c.offset, y - c.offset) == kWhite;
                const bool first = b.At(x, y) == kWhite;
                const COLORREF expected = second ? kWhite : first ? kRed : kNavy;
                wrong += a.At(x, y) != expected;
                red += expected == kRed;
            }
        EXPECT_EQ(0, wrong) << "offset " << c.offset;
        EXPECT_GT(red, 10) << "the first copy shows at the edges";
        embossed.DestroyWindow();
        plain.DestroyWindow();
    }
}

// A 200 x 200 label has its centre at (100, 100), where the rotated text starts. The 5-pixel
// margins allow for glyph extents near the baseline.
TEST_F(SkinLabelTest, RotatedTextStartsAtTheCentre)
{
    CSkinLabel& level = Label(L"Rotated text", RECT{10, 10, 210, 210});
    level.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(CrispFont());
    level.SetRotation(0, TRUE);
    const RECT across = Shown(level).BoundsOf(kWhite);
    EXPECT_GE(across.left, 99);
    EXPECT_LE(across.bottom, 100 + 5) << "the baseline lies on the centre";
    EXPECT_GT(across.right, 150);

    // At 90 degrees the text runs upward, so everything must lie at or above the centre row and
    // reach above row 50.
    level.SetRotation(90, TRUE);
    const RECT up = Shown(level).BoundsOf(kWhite);
    EXPECT_LE(up.bottom, 101) << "the text runs up from the centre";
    EXPECT_LT(up.top, 50);
    EXPECT_LE(up.right, 100 + 5) << "the glyphs stand on the vertical baseline through the centre";
    EXPECT_GT(up.left, 100 - 20);
}

// Both link kinds must turn SS_NOTIFY on and off again, since a static control needs it to get
// mouse clicks.
TEST_F(SkinLabelTest, LinkStyleAndCursor)
{
    CSkinLabel& label = Label(L"Link", RECT{10, 10, 110, 40});
    EXPECT_EQ(0u, label.GetStyle() & SS_NOTIFY);
    label.SetLink(TRUE);
    EXPECT_NE(0u, label.GetStyle() & SS_NOTIFY);
    label.SetLink(FALSE);
    EXPECT_EQ(0u, label.GetStyle() & SS_NOTIFY);
    label.SetMailLink(TRUE);
    EXPECT_NE(0u, label.GetStyle() & SS_NOTIFY);
    label.SetMailLink(FALSE);
    EXPECT_EQ(0u, label.GetStyle() & SS_NOTIFY);

    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    label.SetLink(TRUE).SetLinkCursor(hand);
    // Moving off the label first makes the next move a real entry. Moving off again afterwards
    // keeps the cursor from affecting later tests.
    MoveMouse(POINT{50, 50});
    MoveMouse(CentreOf(label));
    EXPECT_TRUE(PumpUntil([&] { return GetCursor() == hand; })) << "the link cursor did not show";
    MoveMouse(POINT{50, 50});
}

TEST_F(SkinLabelTest, NotifyingLinksTellTheParent)
{
    const struct
    {
        const char* name;
        bool mail;
    } cases[] = {{"web", false}, {"mail", true}};
    for (const auto& c : cases)
    {
        // Each round uses id 205 and destroys the label afterwards. The second TRUE asks for a
        // notification, checked by message, code, id and sender.
        CSkinLabel& label = Label(L"someone@example.com", RECT{10, 10, 210, 40}, SS_LEFT, 205);
        if (c.mail)
            label.SetMailLink(TRUE, TRUE);
        else
            label.SetLink(TRUE, TRUE);
        m_host.notices.clear();
        ClickAt(CentreOf(label));
        ASSERT_TRUE(PumpUntil([&] { return !m_host.notices.empty(); })) << c.name;
        EXPECT_EQ(static_cast<UINT>(WM_NOTIFY), m_host.notices[0].message);
        EXPECT_EQ(0x8200u, m_host.notices[0].code);
        EXPECT_EQ(205u, m_host.notices[0].id);
        EXPECT_EQ(label.m_hWnd, m_host.notices[0].from);
        label.DestroyWindow();
    }

    // A plain label lets the click through to the parent: no notification.
    CSkinLabel& plain = Label(L"plain", RECT{10, 10, 210, 40}, SS_LEFT, 206);
    m_host.notices.clear();
    ClickAt(CentreOf(plain));
    Pump(200);
    EXPECT_TRUE(m_host.notices.empty());
}

namespace {

// GetTempPathW returns the folder with a trailing backslash, so the name is appended directly.
std::wstring TempPath(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

// A missing file gives 0: the stream fails to open and the first getline ends the loop.
int CountLines(const std::wstring& path)
{
    std::ifstream in(path.c_str());
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += !line.empty();
    return n;
}

}  // namespace

// Each run of the batch file appends one "opened" line to the marker. The line count tells how
// many times the link launched it.
TEST_F(SkinLabelTest, WebLinkOpensItsTargetUnlessItNotifies)
{
    // The target: a batch file that leaves a line in a marker file per run.
    const std::wstring marker = TempPath(L"link-opened.txt");
    const std::wstring script = TempPath(L"open-link.bat");
    DeleteFileW(marker.c_str());
    {
        std::ofstream bat(script.c_str());
        std::string narrow(marker.begin(), marker.end());
        bat << "@echo opened>>\"" << narrow << "\"\r\n";
    }
    CSkinLabel& label = Label(L"Open", RECT{10, 10, 210, 40});
    label.SetLinkURL(script.c_str()).SetLink(TRUE, TRUE);
    ClickAt(CentreOf(label));
    // Pumping lets the first, notifying click be handled before notification is turned off for the
    // second click.
    Pump(100);
    label.SetLink(TRUE, FALSE);
    ClickAt(CentreOf(label));
    ASSERT_TRUE(PumpUntil([&] { return CountLines(marker) > 0; }, 20000)) << "the link did not open its URL";
    // Give a run started by the notifying click time to show up as well.
    Pump(2000);
    // Exactly one line means only the non-notifying click launched the script.
    EXPECT_EQ(1, CountLines(marker)) << "the notifying click opened the link too";

    // With no URL the label's text is the target.
    DeleteFileW(marker.c_str());
    // An empty URL makes the label fall back to its own text, here the script's path.
    label.SetLinkURL(L"").SetText(script.c_str());
    ClickAt(CentreOf(label));
    EXPECT_TRUE(PumpUntil([&] { return CountLines(marker) > 0; }, 20000)) << "the link did not open its text";
    DeleteFileW(marker.c_str());
    DeleteFileW(script.c_str());
}

// The label is 100 x 30. WS_BORDER takes one pixel on each side, giving a client width of 98, and
// removing the static edge must restore the full 100.
TEST_F(SkinLabelTest, SunkenAndBorderChangeTheFrame)
{
    CSkinLabel& label = Label(L"Frame", RECT{10, 10, 110, 40});
    RECT rc;
    label.SetBorder(TRUE);
    EXPECT_NE(0u, label.GetStyle() & WS_BORDER);
    label.GetClientRect(&rc);
    EXPECT_EQ(98, rc.right) << "the frame was not recalculated";
    label.SetBorder(FALSE);
    EXPECT_EQ(0u, label.GetStyle() & WS_BORDER);
    label.SetSunken(TRUE);
    EXPECT_NE(0u, label.GetExStyle() & WS_EX_STATICEDGE);
    label.GetClientRect(&rc);
    EXPECT_LT(rc.right, 100);
    label.SetSunken(FALSE);
    label.GetClientRect(&rc);
    EXPECT_EQ(100, rc.right);
}

TEST_F(SkinLabelTest, OverlongFaceNameIsRefused)
{
    // Start from a face the test display has and that differs from what an
    // unknown name falls back to (the common Windows faces all map to one
    // substitute here).
    LOGFONTW serif = CrispFont();
    wcscpy(serif.lfFaceName, L"DejaVu Serif");
    CSkinLabel& label = Label(L"Face", RECT{10, 10, 110, 40});
    label.SetBkColor(kNavy).SetTextColor(kWhite).SetLogFont(serif);
    const Image before = Shown(label);
    // LOGFONTW's face name holds 31 characters plus the terminator. A longer name must leave the
    // drawing exactly as before.
    label.SetFontName(L"A face name of more than thirty-one chars", 0);
    EXPECT_EQ(0, Differences(before, Shown(label))) << "the font changed";
    // A name that fits does change the font.
    label.SetFontName(L"Arial", 0);
    EXPECT_GT(Differences(before, Shown(label)), 0);
}

// SetSysColors changes the colour for the whole session, so the original is put back at the end.
TEST_F(SkinLabelTest, SystemColourChangeRepaintsTheDefaultBackground)
{
    CSkinLabel& label = Label(L"", RECT{10, 10, 110, 40});
    const int element = COLOR_BTNFACE;
    const COLORREF original = GetSysColor(COLOR_BTNFACE);
    const COLORREF changed = RGB(12, 34, 56);
    ASSERT_TRUE(SetSysColors(1, &element, &changed));
    // The brush made at construction still has the old colour.
    EXPECT_EQ(original, Shown(label).At(50, 15));
    // Sent directly, without pumping. The capture without a redraw must already show the new
    // colour, so handling the message rebuilds the brush and repaints.
    label.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(changed, CaptureWindow(label).At(50, 15));
    SetSysColors(1, &element, &original);
}

namespace {

// A dialog on the test template with its label bound to a CSkinLabel; the
// test's script runs once the dialog is up.
class LabelDialog : public CDialog
{
public:
    // The template IDD_CONTROLS must hold a control with the id IDC_LABEL for the binding below.
    LabelDialog() : CDialog(IDD_CONTROLS) {}

    CSkinLabel m_label;
    std::function<void(LabelDialog&)> script;

protected:
    // Binds the template's IDC_LABEL control to m_label when data exchange runs during dialog
    // initialisation.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LABEL, m_label); }

    BOOL OnInitDialog() override
    {
        if (!CDialog::OnInitDialog())
            return FALSE;
        // Posted, not sent, so the script runs from the modal loop once the dialog is up rather
        // than inside initialisation.
        PostMessage(WM_APP);
        return TRUE;
    }

    // Only WM_APP is taken over. Everything else goes to the dialog as usual, and EndDialog inside
    // the script ends DoModal with IDOK.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CDialog::WindowProc(message, wParam, lParam);
        script(*this);
        return 0;
    }
};

}  // namespace

// The platform tells top-level windows of a colour change; the dialog passes
// it on, so the label's default background follows without anyone else
// telling it.
TEST(SkinLabelInADialog, FollowsSystemColourChanges)
{
    // Unlike the fixture test, nothing sends WM_SYSCOLORCHANGE here. The label must learn of the
    // change through the dialog.
    const int element = COLOR_BTNFACE;
    const COLORREF original = GetSysColor(COLOR_BTNFACE);
    const COLORREF changed = RGB(12, 34, 56);
    COLORREF before = CLR_INVALID, after = CLR_INVALID;
    LabelDialog dialog;
    dialog.script = [&](LabelDialog& d) {
        // Clearing the text keeps pixel (3, 3) on the background.
        d.m_label.SetText(L"");
        before = CaptureWindow(d.m_label).At(3, 3);
        SetSysColors(1, &element, &changed);
        // Pumping lets the platform's colour-change message reach the dialog and be passed on to
        // the label before the second capture.
        Pump(200);
        after = CaptureWindow(d.m_label).At(3, 3);
        SetSysColors(1, &element, &original);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(original, before);
    EXPECT_EQ(changed, after);
    // Confirms the script restored the system colour, so later tests see the original button face.
    EXPECT_EQ(original, GetSysColor(COLOR_BTNFACE));
}

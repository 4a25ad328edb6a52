// CBmpBtnCtrl on real buttons of a window on the test display: the picture
// each state shows, captions, sizing, check state, clicks and hover from real
// mouse input. Pixels are read back from the screen or from DIB sections.
#include "controls/bmp_btn_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/controls/host.h"
#include "tests/controls/test_ids.h"

namespace {

const COLORREF kPushNormal = RGB(60, 80, 120);
const COLORREF kPushPressed = RGB(200, 200, 200);
const COLORREF kPushHover = RGB(150, 170, 190);
const COLORREF kPushDisabled = RGB(100, 100, 100);
const COLORREF kCheckOff = RGB(250, 250, 250);
const COLORREF kCheckOn = RGB(10, 10, 10);
const COLORREF kCheckHover = RGB(255, 255, 0);
const COLORREF kCheckPressed = RGB(0, 255, 255);
const COLORREF kCheckDisabled = RGB(128, 0, 0);
const COLORREF kCheckDisabledOn = RGB(0, 128, 0);
const COLORREF kContentBlue = RGB(71, 93, 173);
const COLORREF kWhite = RGB(255, 255, 255);

class BmpBtnCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Create(100, 100, 500, 260));
        // Captions in a font without smoothing: every caption pixel is the
        // caption colour.
        LOGFONTW lf = {};
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        wcscpy(lf.lfFaceName, L"Arial");
        ASSERT_TRUE(m_font.CreateFontIndirect(&lf));
        m_host.SetFont(m_font);
    }

    // A template-like button (the style it would have in a dialog), bound
    // and given the test pictures.
    CBmpBtnCtrl& Button(DWORD style, const wchar_t* caption, const RECT& rc, UINT id = 100)
    {
        m_buttons.push_back(std::make_unique<CBmpBtnCtrl>());
        CBmpBtnCtrl& button = *m_buttons.back();
        EXPECT_TRUE(button.Create(caption, WS_CHILD | WS_VISIBLE | style, rc, &m_host, id));
        return button;
    }

    CBmpBtnCtrl& PushButton(const wchar_t* caption = L"", DWORD style = BS_PUSHBUTTON, UINT id = 100)
    {
        CBmpBtnCtrl& button = Button(style, caption, RECT{20, 20, 120, 45}, id);
        EXPECT_TRUE(button.SetBitmaps(IDB_PUSH_NORMAL, IDB_PUSH_PRESSED, IDB_PUSH_HOVER, 0, IDB_PUSH_DISABLED, 0));
        button.SizeToBitmap(0, 0);
        return button;
    }

    CBmpBtnCtrl& CheckBox(const wchar_t* caption = L"", DWORD style = BS_AUTOCHECKBOX, UINT id = 101)
    {
        CBmpBtnCtrl& button = Button(style, caption, RECT{20, 80, 220, 96}, id);
        EXPECT_TRUE(button.SetBitmaps(IDB_CHECK_OFF, IDB_CHECK_PRESSED, IDB_CHECK_HOVER, IDB_CHECK_ON,
                                      IDB_CHECK_DISABLED, IDB_CHECK_DISABLED_ON));
        button.SizeToBitmap(0, 0);
        return button;
    }

    static Image Painted(CBmpBtnCtrl& button)
    {
        button.Invalidate(FALSE);
        button.UpdateWindow();
        return CaptureWindow(button);
    }

    static Image Drawn(CBmpBtnCtrl& button, UINT itemState)
    {
        RECT rc;
        button.GetClientRect(&rc);
        Canvas canvas(rc.right, rc.bottom, RGB(1, 2, 3));
        DRAWITEMSTRUCT dis = ItemFor(button, canvas.dc(), itemState);
        button.DrawItem(&dis);
        return canvas.Read();
    }

    HostWindow m_host;
    CFont m_font;
    std::vector<std::unique_ptr<CBmpBtnCtrl>> m_buttons;   // destroyed before the host
};

// Where a check box's picture shows: 5 pixels into the picture.
COLORREF CheckPictureColour(const Image& image)
{
    const int top = image.height / 2 - 24 / 2;
    return image.At(5, top + 5);
}

}  // namespace

TEST_F(BmpBtnCtrlTest, IsDeclaredWithItsOwnRunTimeClass)
{
    CBmpBtnCtrl& button = PushButton();
    EXPECT_STREQ("CBmpBtnCtrl", button.GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(button.IsKindOf(&CButton::classCButton));
}

TEST_F(BmpBtnCtrlTest, SetBitmapsCapturesTheTypeOnceAndMakesTheButtonOwnerDrawn)
{
    CBmpBtnCtrl& box = Button(BS_AUTOCHECKBOX, L"", RECT{20, 80, 220, 96});
    EXPECT_EQ(-1, box.GetButtonType());
    EXPECT_TRUE(box.SetBitmaps(IDB_CHECK_OFF, 0, 0, IDB_CHECK_ON, 0, 0));
    EXPECT_EQ(BS_AUTOCHECKBOX, box.GetButtonType());
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), box.GetStyle() & BS_TYPEMASK);
    // The style's low byte is now owner-draw; the first capture stays.
    EXPECT_TRUE(box.SetBitmaps(IDB_CHECK_OFF, 0, 0, IDB_CHECK_ON, 0, 0));
    EXPECT_EQ(BS_AUTOCHECKBOX, box.GetButtonType());
}

TEST_F(BmpBtnCtrlTest, SetBitmapsReportsPicturesThatDoNotLoad)
{
    CBmpBtnCtrl& button = PushButton();
    ASSERT_EQ(kPushPressed, Drawn(button, ODS_SELECTED).At(50, 11));

    // A missing hover picture fails the call, the others still load.
    EXPECT_FALSE(button.SetBitmaps(IDB_PUSH_NORMAL, IDB_PUSH_PRESSED, IDB_MISSING, 0, IDB_PUSH_DISABLED, 0));
    EXPECT_EQ(kPushPressed, Drawn(button, ODS_SELECTED).At(50, 11));
    EXPECT_EQ(kPushDisabled, Drawn(button, ODS_DISABLED).At(50, 11));

    // A missing normal picture fails before anything else loads: the pressed
    // picture given in the same call is not there either, and the button
    // draws no picture at all.
    EXPECT_FALSE(button.SetBitmaps(IDB_MISSING, IDB_PUSH_PRESSED, IDB_PUSH_HOVER, 0, IDB_PUSH_DISABLED, 0));
    const Image pressed = Drawn(button, ODS_SELECTED);
    EXPECT_NE(kPushPressed, pressed.At(50, 11));
    EXPECT_NE(kPushNormal, pressed.At(50, 11));
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), button.GetStyle() & BS_TYPEMASK);
}

TEST_F(BmpBtnCtrlTest, EachStateShowsItsPicture)
{
    CBmpBtnCtrl& push = PushButton();
    CBmpBtnCtrl& pushNoHover = Button(BS_PUSHBUTTON, L"", RECT{150, 20, 250, 45}, 102);
    ASSERT_TRUE(pushNoHover.SetBitmaps(IDB_PUSH_NORMAL, IDB_PUSH_PRESSED, 0, 0, 0, 0));
    pushNoHover.SizeToBitmap(0, 0);
    CBmpBtnCtrl& check = CheckBox();
    CBmpBtnCtrl& checkFallback = Button(BS_AUTOCHECKBOX, L"", RECT{20, 120, 220, 136}, 103);
    ASSERT_TRUE(checkFallback.SetBitmaps(IDB_CHECK_OFF, IDB_CHECK_OFF, IDB_CHECK_OFF, IDB_CHECK_ON, 0, 0));
    checkFallback.SizeToBitmap(0, 0);
    CBmpBtnCtrl& radio = Button(BS_AUTORADIOBUTTON, L"", RECT{20, 160, 220, 176}, 104);
    ASSERT_TRUE(radio.SetBitmaps(IDB_CHECK_OFF, IDB_CHECK_PRESSED, IDB_CHECK_HOVER, IDB_CHECK_ON,
                                 IDB_CHECK_DISABLED, IDB_CHECK_DISABLED_ON));
    radio.SizeToBitmap(0, 0);

    const struct
    {
        const char* name;
        CBmpBtnCtrl* button;
        bool push;
        int check;
        bool hover;
        UINT itemState;
        COLORREF expected;
    } cases[] = {
        {"push normal", &push, true, 0, false, 0, kPushNormal},
        {"push hover", &push, true, 0, true, 0, kPushHover},
        {"push pressed", &push, true, 0, false, ODS_SELECTED, kPushPressed},
        {"push pressed beats hover", &push, true, 0, true, ODS_SELECTED, kPushPressed},
        {"push disabled beats pressed", &push, true, 0, false, ODS_DISABLED | ODS_SELECTED, kPushDisabled},
        {"push hover without picture", &pushNoHover, true, 0, true, 0, kPushNormal},
        {"push disabled without picture", &pushNoHover, true, 0, false, ODS_DISABLED, kPushNormal},
        {"check off", &check, false, 0, false, 0, kCheckOff},
        {"check on", &check, false, 1, false, 0, kCheckOn},
        {"check on beats hover", &check, false, 1, true, 0, kCheckOn},
        {"check hover beats pressed", &check, false, 0, true, ODS_SELECTED, kCheckHover},
        {"check pressed", &check, false, 0, false, ODS_SELECTED, kCheckPressed},
        {"check disabled", &check, false, 0, false, ODS_DISABLED, kCheckDisabled},
        {"check disabled on", &check, false, 1, false, ODS_DISABLED, kCheckDisabledOn},
        {"check disabled on falls back", &checkFallback, false, 1, false, ODS_DISABLED, kCheckOff},
        {"radio on", &radio, false, 1, false, 0, kCheckOn},
        {"radio hover", &radio, false, 0, true, 0, kCheckHover},
    };
    for (const auto& c : cases)
    {
        CBmpBtnCtrl& button = *c.button;
        button.EnableWindow(TRUE);
        button.SetCheck(c.check);
        // Hover and leave as the platform reports them.
        button.SendMessage(c.hover ? WM_MOUSEHOVER : WM_MOUSELEAVE);
        const Image image = Drawn(button, c.itemState);
        const COLORREF seen = c.push ? image.At(50, 11) : CheckPictureColour(image);
        EXPECT_EQ(c.expected, seen) << c.name << ": saw " << std::hex << seen;
    }
}

TEST_F(BmpBtnCtrlTest, RealButtonStatesOnScreen)
{
    CBmpBtnCtrl& push = PushButton(L"Go");
    EXPECT_EQ(kPushNormal, Painted(push).At(3, 3));
    // Pressed as the platform tracks it: the paint request carries ODS_SELECTED.
    push.SetState(TRUE);
    EXPECT_EQ(kPushPressed, Painted(push).At(3, 3));
    push.SetState(FALSE);
    push.EnableWindow(FALSE);
    const Image disabled = Painted(push);
    EXPECT_EQ(kPushDisabled, disabled.At(3, 3));
    EXPECT_GT(disabled.Count(GetSysColor(COLOR_GRAYTEXT)), 10) << "the disabled caption is grey";
    EXPECT_EQ(0, disabled.Count(kWhite));
}

TEST_F(BmpBtnCtrlTest, PressedCaptionMovesOnePixelRightAndDown)
{
    CBmpBtnCtrl& push = PushButton(L"Install");
    const RECT normal = Painted(push).BoundsOf(kWhite);
    push.SetState(TRUE);
    const RECT pressed = Painted(push).BoundsOf(kWhite);
    ASSERT_LT(normal.left, normal.right) << "no caption drawn";
    EXPECT_EQ(normal.left + 1, pressed.left);
    EXPECT_EQ(normal.top + 1, pressed.top);
    EXPECT_EQ(normal.right + 1, pressed.right);
    EXPECT_EQ(normal.bottom + 1, pressed.bottom);
}

TEST_F(BmpBtnCtrlTest, LongCaptionEndsInAnEllipsisInsideTheButton)
{
    CBmpBtnCtrl& push = PushButton(L"A caption far wider than the button it is on");
    const RECT text = Painted(push).BoundsOf(kWhite);
    // Centred and clipped, the text would touch both edges; cut with an
    // ellipsis it starts inside the button.
    EXPECT_GT(text.left, 0);
    EXPECT_LT(text.right, 111);
}

TEST_F(BmpBtnCtrlTest, FocusRectangleRules)
{
    CBmpBtnCtrl& plain = PushButton(L"", BS_PUSHBUTTON, 100);
    CBmpBtnCtrl& tabStop = PushButton(L"", BS_PUSHBUTTON | WS_TABSTOP, 102);
    CBmpBtnCtrl& tabStopNoHover = Button(BS_PUSHBUTTON | WS_TABSTOP, L"", RECT{20, 120, 120, 145}, 103);
    ASSERT_TRUE(tabStopNoHover.SetBitmaps(IDB_PUSH_NORMAL, IDB_PUSH_PRESSED, 0, 0, 0, 0));
    tabStopNoHover.SizeToBitmap(0, 0);
    const struct
    {
        const char* name;
        CBmpBtnCtrl* button;
        bool hover;
        bool expectFocus;
    } cases[] = {
        {"no tab stop", &plain, false, false},
        {"tab stop", &tabStop, false, true},
        {"tab stop hovered with a hover picture", &tabStop, true, true},
        {"tab stop hovered without a hover picture", &tabStopNoHover, true, false},
        {"tab stop without a hover picture, not hovered", &tabStopNoHover, false, true},
    };
    for (const auto& c : cases)
    {
        c.button->SendMessage(c.hover ? WM_MOUSEHOVER : WM_MOUSELEAVE);
        const Image image = Drawn(*c.button, ODS_FOCUS);
        const COLORREF face = image.At(50, 11);
        // The focus rectangle runs one pixel inside the edge; it is dotted,
        // so count the changed pixels along its top side.
        int changed = 0;
        for (int x = 1; x < 110; ++x)
            changed += image.At(x, 1) != face;
        EXPECT_EQ(c.expectFocus, changed > 20) << c.name << ": " << changed << " pixels changed";
        EXPECT_EQ(face, image.At(0, 0)) << c.name;
    }
}

TEST_F(BmpBtnCtrlTest, SizeToBitmapSizesAndMoves)
{
    CBmpBtnCtrl& push = Button(BS_PUSHBUTTON, L"", RECT{20, 20, 70, 34});
    ASSERT_TRUE(push.SetBitmaps(IDB_PUSH_NORMAL, 0, 0, 0, 0, 0));
    push.SizeToBitmap(0, 0);
    RECT rc;
    push.GetWindowRect(&rc);
    m_host.ScreenToClient(&rc);
    EXPECT_EQ(20, rc.left) << "0, 0 resizes without moving";
    EXPECT_EQ(20, rc.top);
    EXPECT_EQ(111, rc.right - rc.left);
    EXPECT_EQ(22, rc.bottom - rc.top);

    push.SizeToBitmap(312, 180);
    push.GetWindowRect(&rc);
    m_host.ScreenToClient(&rc);
    EXPECT_EQ(312, rc.left);
    EXPECT_EQ(180, rc.top);
    EXPECT_EQ(111, rc.right - rc.left);

    // A check box keeps the room its text had beside the platform's mark.
    CBmpBtnCtrl& box = Button(BS_AUTOCHECKBOX, L"", RECT{20, 80, 220, 96}, 101);
    ASSERT_TRUE(box.SetBitmaps(IDB_CHECK_OFF, 0, 0, IDB_CHECK_ON, 0, 0));
    box.SizeToBitmap(0, 0);
    box.GetWindowRect(&rc);
    EXPECT_EQ(28, rc.bottom - rc.top);
    EXPECT_EQ(21 + 200 - GetSystemMetrics(SM_CXMENUCHECK) + 2, rc.right - rc.left);
}

TEST_F(BmpBtnCtrlTest, CheckBoxPictureSitsTwoPixelsBelowTheTop)
{
    CBmpBtnCtrl& box = CheckBox(L"Launch now");
    const Image image = Painted(box);
    ASSERT_EQ(28, image.height);
    for (int y = 0; y < 28; ++y)
    {
        const COLORREF expected = y >= 2 && y < 26 ? kCheckOff : kContentBlue;
        EXPECT_EQ(expected, image.At(10, y)) << "row " << y;
    }
    // The caption, in white, starts 4 pixels right of the picture.
    const RECT text = image.BoundsOf(kWhite);
    EXPECT_GE(text.left, 21 + 4);
    EXPECT_LT(text.left, 21 + 4 + 4);
}

TEST_F(BmpBtnCtrlTest, CheckBoxFocusRectangleSurroundsItsText)
{
    CBmpBtnCtrl& box = CheckBox(L"Launch now", BS_AUTOCHECKBOX | WS_TABSTOP);
    const Image focused = Drawn(box, ODS_FOCUS);
    const Image plain = Drawn(box, 0);
    const RECT text = plain.BoundsOf(kWhite);
    ASSERT_LT(text.left, text.right) << "no caption drawn";
    // The dotted rectangle around the text is all that changes: nothing on
    // the picture or in the gap beside it, and around the whole text.
    RECT changed = {focused.width, focused.height, 0, 0};
    int count = 0;
    for (int y = 0; y < focused.height; ++y)
        for (int x = 0; x < focused.width; ++x)
            if (focused.At(x, y) != plain.At(x, y))
            {
                ++count;
                changed = RECT{std::min<LONG>(changed.left, x), std::min<LONG>(changed.top, y),
                               std::max<LONG>(changed.right, x + 1), std::max<LONG>(changed.bottom, y + 1)};
            }
    EXPECT_GT(count, 40);
    EXPECT_GE(changed.left, 21 + 4 - 2) << "the focus rectangle reaches over the picture";
    EXPECT_LT(changed.left, text.left);
    EXPECT_GT(changed.right, text.right);
    EXPECT_LT(changed.top, text.top);
    EXPECT_GT(changed.bottom, text.bottom);

    // Without text no focus rectangle.
    box.SetWindowText(L"");
    const Image empty = Drawn(box, ODS_FOCUS);
    EXPECT_EQ(0, empty.Count(kWhite));
    const Image emptyPlain = Drawn(box, 0);
    EXPECT_EQ(emptyPlain.pixels, empty.pixels);
}

// The skin's focus mark: dotted, in the caption's colour, around the caption
// and inside the face. Where the platform hides keyboard cues it gives
// ODS_NOFOCUSRECT, and the button looks as unfocused.
TEST_F(BmpBtnCtrlTest, FocusMarkSurroundsTheCaptionInItsColour)
{
    const struct
    {
        const char* name;
        bool check;
    } kinds[] = {{"push button", false}, {"check box", true}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        CBmpBtnCtrl& button = kind.check ? CheckBox(L"Launch now", BS_AUTOCHECKBOX | WS_TABSTOP, 110)
                                         : PushButton(L"Finish", BS_PUSHBUTTON | WS_TABSTOP, 111);
        const Image plain = Drawn(button, 0);
        const Image focused = Drawn(button, ODS_FOCUS);
        const RECT caption = plain.BoundsOf(kWhite);
        ASSERT_LT(caption.left, caption.right) << "no caption drawn";

        RECT mark = {focused.width, focused.height, 0, 0};
        int count = 0, notWhite = 0;
        for (int y = 0; y < focused.height; ++y)
            for (int x = 0; x < focused.width; ++x)
                if (focused.At(x, y) != plain.At(x, y))
                {
                    ++count;
                    notWhite += focused.At(x, y) != kWhite;
                    mark = RECT{std::min<LONG>(mark.left, x), std::min<LONG>(mark.top, y),
                                std::max<LONG>(mark.right, x + 1), std::max<LONG>(mark.bottom, y + 1)};
                }
        EXPECT_GT(count, 40);
        EXPECT_EQ(0, notWhite) << "the mark has the caption's colour";
        EXPECT_LT(mark.left, caption.left);
        EXPECT_LT(mark.top, caption.top);
        EXPECT_GT(mark.right, caption.right);
        EXPECT_GT(mark.bottom, caption.bottom);
        if (!kind.check)
        {
            // Within the face, inside its one-pixel edge.
            EXPECT_GT(mark.left, 0);
            EXPECT_GT(mark.top, 0);
            EXPECT_LT(mark.right, focused.width);
            EXPECT_LT(mark.bottom, focused.height);
        }
        // A frame of every other pixel: nothing inside it, no two neighbours.
        int inside = 0, neighbours = 0;
        for (int y = mark.top; y < mark.bottom; ++y)
            for (int x = mark.left; x < mark.right; ++x)
            {
                const bool changed = focused.At(x, y) != plain.At(x, y);
                const bool onFrame = y == mark.top || y == mark.bottom - 1 || x == mark.left || x == mark.right - 1;
                inside += changed && !onFrame;
                neighbours += changed && x + 1 < mark.right && focused.At(x + 1, y) != plain.At(x + 1, y);
            }
        EXPECT_EQ(0, inside);
        EXPECT_EQ(0, neighbours) << "dotted";

        // Known Wine gap: Wine 8 keeps no UI state (WM_CHANGEUISTATE and
        // WM_UPDATEUISTATE change nothing, WM_QUERYUISTATE is always 0), so
        // hidden cues are given here as Windows gives them to an owner-drawn
        // button's paint.
        EXPECT_EQ(plain.pixels, Drawn(button, ODS_FOCUS | ODS_NOFOCUSRECT).pixels) << "keyboard cues hidden";
    }
}

// The real focus on the screen: the focused button shows the mark, the
// other one not, and the mark moves with the focus.
TEST_F(BmpBtnCtrlTest, FocusMarkFollowsTheFocus)
{
    MoveMouse(POINT{5, 5});   // no button hovered
    CBmpBtnCtrl& first = PushButton(L"OK", BS_PUSHBUTTON | WS_TABSTOP, 120);
    CBmpBtnCtrl& second = Button(BS_PUSHBUTTON | WS_TABSTOP, L"OK", RECT{200, 20, 300, 45}, 121);
    ASSERT_TRUE(second.SetBitmaps(IDB_PUSH_NORMAL, IDB_PUSH_PRESSED, IDB_PUSH_HOVER, 0, IDB_PUSH_DISABLED, 0));
    second.SizeToBitmap(0, 0);
    const Image unfocused = Painted(second);
    ::SetFocus(first);
    Pump(50);
    const Image marked = Painted(first);
    EXPECT_NE(unfocused.pixels, marked.pixels);
    EXPECT_EQ(unfocused.pixels, Painted(second).pixels);
    ::SetFocus(second);
    Pump(50);
    EXPECT_EQ(unfocused.pixels, Painted(first).pixels);
    EXPECT_EQ(marked.pixels, Painted(second).pixels);
}

// A push button says what it is to the dialog manager, which then makes the
// focused one the default (Enter presses it); the manager moves the default
// by the button style, and the button stays owner-drawn with its pictures.
TEST_F(BmpBtnCtrlTest, PushButtonsAnswerTheDialogManagerAsPushButtons)
{
    CBmpBtnCtrl& push = PushButton(L"A", BS_PUSHBUTTON, 130);
    CBmpBtnCtrl& def = Button(BS_DEFPUSHBUTTON, L"A", RECT{200, 20, 300, 45}, 131);
    ASSERT_TRUE(def.SetBitmaps(IDB_PUSH_NORMAL, IDB_PUSH_PRESSED, IDB_PUSH_HOVER, 0, IDB_PUSH_DISABLED, 0));
    def.SizeToBitmap(0, 0);
    CBmpBtnCtrl& box = CheckBox(L"B");
    const LRESULT pushFlags = DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON;
    EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, push.SendMessage(WM_GETDLGCODE));
    EXPECT_EQ(DLGC_BUTTON | DLGC_DEFPUSHBUTTON, def.SendMessage(WM_GETDLGCODE));
    EXPECT_EQ(0, box.SendMessage(WM_GETDLGCODE) & pushFlags);

    const Image before = Painted(push);
    push.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    def.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(DLGC_BUTTON | DLGC_DEFPUSHBUTTON, push.SendMessage(WM_GETDLGCODE));
    EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, def.SendMessage(WM_GETDLGCODE));
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), push.GetStyle() & BS_TYPEMASK);
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), def.GetStyle() & BS_TYPEMASK);
    EXPECT_EQ(before.pixels, Painted(push).pixels);
}

TEST_F(BmpBtnCtrlTest, SetCheckIsIgnoredWhileDisabled)
{
    CBmpBtnCtrl& box = CheckBox();
    box.SetCheck(1);
    EXPECT_EQ(1, box.GetCheck());
    EXPECT_EQ(kCheckOn, CheckPictureColour(Painted(box)));
    box.EnableWindow(FALSE);
    box.SetCheck(0);
    EXPECT_EQ(1, box.GetCheck());
    box.EnableWindow(TRUE);
    box.SetCheck(0);
    EXPECT_EQ(0, box.GetCheck());
    EXPECT_EQ(kCheckOff, CheckPictureColour(Painted(box)));
}

TEST_F(BmpBtnCtrlTest, ClicksToggleACheckBoxSetARadioAndReachTheParent)
{
    CBmpBtnCtrl& box = CheckBox(L"Check", BS_AUTOCHECKBOX, 101);
    CBmpBtnCtrl& radio = Button(BS_AUTORADIOBUTTON, L"Radio", RECT{20, 130, 220, 146}, 104);
    ASSERT_TRUE(radio.SetBitmaps(IDB_CHECK_OFF, 0, 0, IDB_CHECK_ON, 0, 0));
    radio.SizeToBitmap(0, 0);
    CBmpBtnCtrl& push = PushButton(L"Push", BS_PUSHBUTTON, 100);
    Pump(50);

    const struct
    {
        CBmpBtnCtrl* button;
        UINT id;
        int checkAfter;
    } clicks[] = {
        {&box, 101, 1}, {&box, 101, 0}, {&box, 101, 1}, {&radio, 104, 1}, {&radio, 104, 1}, {&push, 100, 0},
    };
    for (const auto& click : clicks)
    {
        m_host.notices.clear();
        ClickAt(CentreOf(*click.button));
        ASSERT_TRUE(PumpUntil([&] { return !m_host.notices.empty(); })) << "no command for " << click.id;
        EXPECT_EQ(static_cast<UINT>(WM_COMMAND), m_host.notices[0].message);
        EXPECT_EQ(click.id, m_host.notices[0].id);
        EXPECT_EQ(static_cast<UINT>(BN_CLICKED), m_host.notices[0].code);
        EXPECT_EQ(click.checkAfter, click.button->GetCheck()) << "button " << click.id;
    }
    // The picture follows the state.
    EXPECT_EQ(kCheckOn, CheckPictureColour(Painted(box)));
}

TEST_F(BmpBtnCtrlTest, HoverAndLeaveFollowTheRealPointer)
{
    CBmpBtnCtrl& push = PushButton(L"Hover");
    CBmpBtnCtrl& disabled = PushButton(L"Off", BS_PUSHBUTTON, 102);
    disabled.SizeToBitmap(200, 20);
    disabled.EnableWindow(FALSE);
    MoveMouse(POINT{50, 50});   // outside the host
    Pump(50);

    auto shows = [](CBmpBtnCtrl& button, COLORREF colour) {
        return [&button, colour] { return CaptureWindow(button).At(3, 3) == colour; };
    };
    ASSERT_TRUE(PumpUntil(shows(push, kPushNormal)));
    MoveMouse(CentreOf(push));
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(CentreOf(push).x, at.x) << "the pointer did not get there";
    EXPECT_TRUE(PumpUntil(shows(push, kPushHover))) << "no hover picture while the pointer rests on the button";
    MoveMouse(POINT{50, 50});
    EXPECT_TRUE(PumpUntil(shows(push, kPushNormal))) << "hover picture stayed after the pointer left";

    // Entering again shows hover again: tracking was renewed.
    MoveMouse(CentreOf(push));
    EXPECT_TRUE(PumpUntil(shows(push, kPushHover)));
    MoveMouse(POINT{50, 50});
    EXPECT_TRUE(PumpUntil(shows(push, kPushNormal)));

    // A disabled button stays as it is.
    MoveMouse(CentreOf(disabled));
    Pump(300);
    EXPECT_EQ(kPushDisabled, CaptureWindow(disabled).At(3, 3));
    MoveMouse(POINT{50, 50});
}

TEST_F(BmpBtnCtrlTest, TransparentColourShapesAPushButton)
{
    CBmpBtnCtrl& round = Button(BS_PUSHBUTTON, L"", RECT{20, 20, 80, 40});
    ASSERT_TRUE(round.SetBitmaps(IDB_ROUND, 0, 0, 0, 0, 0));
    round.SetTransparentColor(RGB(255, 0, 255), RECT{0, 0, 0, 0});
    round.SizeToBitmap(0, 0);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(round, shape)) << "the window has no region";
    EXPECT_FALSE(PtInRegion(shape, 0, 0));
    EXPECT_FALSE(PtInRegion(shape, 39, 19));
    EXPECT_TRUE(PtInRegion(shape, 3, 0));
    EXPECT_TRUE(PtInRegion(shape, 20, 10));
    DeleteObject(shape);

    // Without a colour key a push button keeps its rectangle.
    CBmpBtnCtrl& plain = PushButton();
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(ERROR, GetWindowRgn(plain, none));
    DeleteObject(none);
}

/*
 * Implements the skin button. SetBitmaps captures the template's button type, switches the window
 * to BS_OWNERDRAW and loads one CRegionBitmap per state, and SizeToBitmap then fits the window to
 * the normal picture. Each owner-draw request reaches DrawItem, which picks a picture through
 * ChoosePicture from the item state, m_nCheck and m_bHover, then composes a push face or a
 * check/radio face off screen. The window procedure tracks hover through mouse tracking, keeps
 * BS_OWNERDRAW when the dialog manager moves the default, answers BM_GETCHECK from m_nCheck, and
 * serves screen readers through AnswerAccessibleObject and DescribeForReader. The check state
 * lives only in m_nCheck, which OnChildNotify changes on each click.
 */
#include "controls/bmp_btn_ctrl.h"

#include <commctrl.h>
#include <oleacc.h>
#include <wchar.h>

#include "controls/accessible.h"
#include "controls/skin_font.h"

// Run-time class record returned by GetRuntimeClass, chained to CButton's record.
const CRuntimeClass CBmpBtnCtrl::classCBmpBtnCtrl = {"CBmpBtnCtrl", &CButton::classCButton};

namespace {

// The wizard's content blue, behind the check box and its caption.
const COLORREF kCheckBackground = RGB(71, 93, 173);
const COLORREF kCaptionColour = RGB(255, 255, 255);
// Passed to DrawNineGrid when a push picture and the face differ in size.
const SIZE kNineGridCorner = {5, 5};

bool IsPushType(int type)
{
    // Both BS_PUSHBUTTON and BS_DEFPUSHBUTTON count as push types, so a template default button
    // still draws as a push button.
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsCheckType(int type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

bool IsRadioType(int type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

}  // namespace

BOOL CBmpBtnCtrl::SetBitmaps(UINT nIDNormal, UINT nIDPressed, UINT nIDHover, UINT nIDChecked, UINT nIDDisabled,
                             UINT nIDDisabledChecked)
{
    // Only the first call captures the type. After it, the style's type bits read BS_OWNERDRAW and
    // no longer say push, check or radio.
    if (m_nButtonType == -1)
    {
        m_nButtonType = static_cast<int>(GetStyle() & 0xFF);
        m_bDefault = m_nButtonType == BS_DEFPUSHBUTTON;
    }
    // Owner-drawn from now on; the platform repaints at the next occasion.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);

    // The pictures go; regions built from them stay until rebuilt.
    CRegionBitmap* const pictures[] = {&m_bmpNormal, &m_bmpPressed, &m_bmpChecked,
                                       &m_bmpHover,  &m_bmpDisabled, &m_bmpDisabledChecked};
    // Every picture is released first, so a state left out of this call keeps no picture from an
    // earlier one.
    for (CRegionBitmap* picture : pictures)
        picture->DeleteObject();
    // The colour key and the kept rectangle are cleared too, so SetTransparentColor must follow
    // SetBitmaps for a shaped window.
    m_crTransparent = CLR_INVALID;
    m_rcKeep = RECT{0, 0, 0, 0};
    m_bHoverPicture = false;

    // If the normal picture fails, every state is left without a picture and FALSE is returned
    // before any other load is tried.
    if (!m_bmpNormal.LoadBitmap(LOWORD(nIDNormal)))
        return FALSE;
    const struct
    {
        UINT nID;
        CRegionBitmap* picture;
    } others[] = {{nIDPressed, &m_bmpPressed},
                  {nIDHover, &m_bmpHover},
                  {nIDChecked, &m_bmpChecked},
                  {nIDDisabled, &m_bmpDisabled},
                  {nIDDisabledChecked, &m_bmpDisabledChecked}};
    // A state given the normal picture's ID is drawn from the normal picture
    // (ChoosePicture), which is not loaded a second time.
    BOOL result = TRUE;
    for (const auto& other : others)
    {
        // Example: SetBitmaps(101, 102, 101, 0, 0, 0) loads only 101 and 102. Hover shares 101,
        // and ChoosePicture falls back to the normal picture for the rest because their handles
        // stay null. A failed load sets FALSE, but the remaining pictures are still tried.
        if (other.nID != 0 && LOWORD(other.nID) != LOWORD(nIDNormal) && !other.picture->LoadBitmap(LOWORD(other.nID)))
            result = FALSE;
    }
    // Hover has a picture if it loaded one or names the normal one. DrawPushButton reads this flag
    // to decide whether the focus mark is hidden while the button is hovered.
    m_bHoverPicture = nIDHover != 0 && (m_bmpHover.m_hObject != nullptr || LOWORD(nIDHover) == LOWORD(nIDNormal));
    return result;
}

void CBmpBtnCtrl::SetTransparentColor(COLORREF crKey, const RECT& rcKeep)
{
    m_crTransparent = crKey;
    // Only stored here; it takes effect at the next SizeToBitmap, and SetBitmaps clears it.
    m_rcKeep = rcKeep;
}

void CBmpBtnCtrl::SizeToBitmap(int x, int y)
{
    const CSize picture = m_bmpNormal.GetSize();
    int w = picture.cx;
    int h = picture.cy;
    CRect rcClient;
    GetClientRect(&rcClient);
    if (IsCheckType(m_nButtonType) || IsRadioType(m_nButtonType))
    {
        // The template left room for the platform's check mark and the text;
        // the picture takes the mark's place.
        h += 4;
        // Example: with a 120-pixel template, a 16-pixel picture and a menu-check metric of 13,
        // the width is 16 + 120 - 13 + 2 = 125.
        w += rcClient.Width() - ::GetSystemMetrics(SM_CXMENUCHECK) + 2;
    }
    // Only BS_PUSHBUTTON is shaped, and only with a real RGB key. CLR_INVALID is above 0xFFFFFF,
    // so no key means no region.
    if (m_nButtonType == BS_PUSHBUTTON && m_crTransparent <= 0xFFFFFF)
    {
        HRGN shape = m_bmpNormal.GetRegion(m_crTransparent, &m_rcKeep);
        // The window takes ownership of what it is given: give it a copy and
        // keep ours.
        HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
        // copy is set to null once SetWindowRgn accepts it, so the delete below runs only when the
        // window did not take it. shape itself is never deleted here.
        if (shape != nullptr && copy != nullptr && ::CombineRgn(copy, shape, nullptr, RGN_COPY) != ERROR &&
            SetWindowRgn(copy, TRUE) != 0)
            copy = nullptr;
        if (copy != nullptr)
            ::DeleteObject(copy);
    }
    const UINT flags = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
    // A position of (0, 0) means keep the current one: SWP_NOMOVE makes the call ignore the
    // coordinates. Neither call asks for a redraw.
    if (x != 0 || y != 0)
        SetWindowPos(nullptr, x, y, w, h, flags);
    else
        SetWindowPos(nullptr, 0, 0, w, h, flags | SWP_NOMOVE);
}

int CBmpBtnCtrl::GetCheck() const
{
    return m_nCheck;
}

void CBmpBtnCtrl::SetCheck(int nCheck)
{
    // Because of this return, a disabled button ignores SetCheck from code as well, and setting
    // the same value raises no state-change event.
    if (!IsWindowEnabled() || nCheck == m_nCheck)
        return;
    m_nCheck = nCheck;
    Invalidate(FALSE);
    // Raised after m_nCheck is updated, so a reader that asks at once gets the new state.
    AnnounceChange(m_hWnd, EVENT_OBJECT_STATECHANGE);
}

int CBmpBtnCtrl::GetButtonType() const
{
    return m_nButtonType;
}

BOOL CBmpBtnCtrl::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip sees mouse messages only once its window exists.
    if (m_ToolTip.m_hWnd != nullptr)
        m_ToolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

BOOL CBmpBtnCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Runs when the parent reflects the click back. A check box toggles between 0 and 1, and a
    // radio button can only turn on.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    {
        if (IsCheckType(m_nButtonType))
            SetCheck(GetCheck() == 0 ? 1 : 0);
        else if (IsRadioType(m_nButtonType))
            SetCheck(1);
    }
    // Not handled here: the parent still receives the click as a command.
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

const CRegionBitmap& CBmpBtnCtrl::ChoosePicture(UINT itemState) const
{
    const bool disabled = (itemState & ODS_DISABLED) != 0;
    const bool pressed = (itemState & ODS_SELECTED) != 0;
    const CRegionBitmap* chosen = &m_bmpNormal;
    // Push buttons rank disabled, then pressed, then hover. Check and radio buttons rank
    // disabled-checked, disabled, checked, hover, then pressed, so an enabled, checked box under
    // the mouse draws m_bmpChecked. A chosen state with no loaded picture falls back to
    // m_bmpNormal.
    if (IsPushType(m_nButtonType))
    {
        if (disabled)
            chosen = &m_bmpDisabled;
        else if (pressed)
            chosen = &m_bmpPressed;
        else if (m_bHover)
            chosen = &m_bmpHover;
    }
    else
    {
        if (disabled && m_nCheck == 1)
            chosen = &m_bmpDisabledChecked;
        else if (disabled)
            chosen = &m_bmpDisabled;
        else if (m_nCheck == 1)
            chosen = &m_bmpChecked;
        else if (m_bHover)
            chosen = &m_bmpHover;
        else if (pressed)
            chosen = &m_bmpPressed;
    }
    return chosen->m_hObject != nullptr ? *chosen : m_bmpNormal;
}

void CBmpBtnCtrl::DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct)
{
    if (pDrawItemStruct == nullptr)
        return;
    CDCHandle itemDC(pDrawItemStruct->hDC);
    CRect rc;
    GetClientRect(&rc);

    // Composed off screen and copied in one block: no flicker.
    CDC mem;
    CBitmap buffer;
    // If either creation fails nothing is drawn, and because OnEraseBkgnd erases nothing, the old
    // pixels stay on screen.
    if (!mem.CreateCompatibleDC(itemDC) || !buffer.CreateCompatibleBitmap(itemDC, rc.Width(), rc.Height()))
        return;
    {
        // This block ends saved, canvas and font before mem and buffer, which are declared before
        // it and so are destroyed after it.
        auto saved = mem.Save();
        auto canvas = mem.Select(buffer);
        // The caption uses the parent's font, obtained through WM_GETFONT, not the button's own.
        auto font = mem.Select(reinterpret_cast<HGDIOBJ>(::SendMessageW(GetParent(), WM_GETFONT, 0, 0)));
        const UINT state = pDrawItemStruct->itemState;
        if (IsPushType(m_nButtonType))
            DrawPushButton(mem, rc, state, ChoosePicture(state));
        else if (IsCheckType(m_nButtonType))
            DrawCheckOrRadio(mem, rc, state, ChoosePicture(state), false);
        else if (IsRadioType(m_nButtonType))
            DrawCheckOrRadio(mem, rc, state, ChoosePicture(state), true);
        // Any other type: the buffer is copied as it is.
        itemDC.BitBlt(0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    }
}

void CBmpBtnCtrl::DrawPushButton(CDCHandle dc, CRect rc, UINT itemState, const CRegionBitmap& picture)
{
    const bool pressed = (itemState & ODS_SELECTED) != 0;
    const bool disabled = (itemState & ODS_DISABLED) != 0;
    // The picture is drawn 1:1 when its size matches the client area exactly; otherwise it is
    // stretched by the nine-grid.
    if (picture.GetSize() == rc.Size())
        picture.Draw(dc, 0, 0);
    else
        picture.DrawNineGrid(dc, rc, kNineGridCorner);   // draws nothing when it refuses

    // While hovered without a hover picture the button shows no focus.
    const bool hoverWithoutPicture = m_bHover && !pressed && !disabled && !m_bHoverPicture;
    // Only tab stops ever get a focus mark.
    const bool focusMark = !hoverWithoutPicture && (GetStyle() & WS_TABSTOP) != 0 && ShowsFocus(itemState);
    if (focusMark)
        rc.DeflateRect(1, 1);

    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF colour = CaptionColour();
    CString text;
    GetWindowText(text);
    CRect rcMark = rc;
    if (!text.IsEmpty())
    {
        if (pressed)
            rc.OffsetRect(1, 1);
        dc.SetTextColor(colour);
        const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        dc.DrawText(text, -1, &rc, format);
        // With a caption the mark surrounds the caption, inside the face.
        CRect rcText = rc;
        dc.DrawText(text, -1, &rcText, format | DT_CALCRECT);
        // Example: a face 100 wide and 30 high with text 60 by 16 gives left = rc.left + 20 and
        // top = rc.top + 7. around then spans left - 4 to left + 64 and top - 2 to top + 18,
        // clipped to the face.
        const int width = rcText.Width() < rc.Width() ? rcText.Width() : rc.Width();
        const int left = rc.left + (rc.Width() - width) / 2;
        const int top = rc.top + (rc.Height() - rcText.Height()) / 2;
        const CRect around(left - 4, top - 2, left + width + 4, top + rcText.Height() + 2);
        ::IntersectRect(&rcMark, &around, &rcMark);
    }
    dc.SetBkMode(oldMode);
    // Without a caption, rcMark is still the whole deflated face.
    if (focusMark)
        DrawFocusMark(dc, rcMark, colour);
}

COLORREF CBmpBtnCtrl::CaptionColour() const
{
    return IsWindowEnabled() ? kCaptionColour : ::GetSysColor(COLOR_GRAYTEXT);
}

bool CBmpBtnCtrl::ShowsFocus(UINT itemState) const
{
    // No mark without focus, when the platform asks for no focus rectangle, or while the window is
    // disabled.
    if ((itemState & ODS_FOCUS) == 0 || (itemState & ODS_NOFOCUSRECT) != 0 || !IsWindowEnabled())
        return false;
    // WM_QUERYUISTATE returns the current keyboard-cue flags; the mark shows unless the hide-focus
    // flag is set.
    return (SendMessage(WM_QUERYUISTATE) & UISF_HIDEFOCUS) == 0;
}

void CBmpBtnCtrl::DrawFocusMark(CDCHandle dc, const CRect& rc, COLORREF colour)
{
    // Every other pixel of the frame, as the platform dots its focus
    // rectangle, but in the caption's colour instead of an inversion.
    const auto dot = [&](int x, int y) {
        // Dots go where x + y is even, a checkerboard tied to screen coordinates rather than to
        // rc, so frames at different origins dot the same pixels.
        if (((x + y) & 1) == 0)
            ::SetPixelV(dc, x, y, colour);
    };
    for (int x = rc.left; x < rc.right; ++x)
    {
        dot(x, rc.top);
        dot(x, rc.bottom - 1);
    }
    // Starting one row below the top and stopping one row above the bottom keeps the corner pixels
    // from being drawn twice.
    for (int y = rc.top + 1; y < rc.bottom - 1; ++y)
    {
        dot(rc.left, y);
        dot(rc.right - 1, y);
    }
}

void CBmpBtnCtrl::DrawCheckOrRadio(CDCHandle dc, const CRect& rcClient, UINT itemState,
                                   const CRegionBitmap& picture, bool radio)
{
    dc.FillSolidRect(rcClient, kCheckBackground);

    // The picture at the left edge, centred vertically.
    const CSize size = picture.GetSize();
    // Example: a client area 20 high and a picture 13 high give top = 10 - 6 = 4.
    const int top = (rcClient.top + rcClient.bottom) / 2 - size.cy / 2;
    const CRect rcPicture(0, top, size.cx, top + size.cy);
    picture.DrawStretched(dc, rcPicture);

    const bool focused = ShowsFocus(itemState);
    CString text;
    GetWindowText(text);
    const COLORREF colour = CaptionColour();
    // Without a caption only a radio button shows focus, drawn around its picture; a check box
    // shows none.
    if (text.IsEmpty())
    {
        if (radio && focused)
            DrawFocusMark(dc, rcPicture, colour);
        return;
    }

    const COLORREF oldColour = dc.SetTextColor(colour);
    // The caption starts 4 pixels right of the picture.
    CRect rcText(size.cx + 4, top, rcClient.right, rcClient.bottom);
    const int oldMode = dc.GetBkMode();
    {
        // Radio captions have a font of their own, made for this paint.
        CFont radioFont;
        if (radio)
        {
            LOGFONTW lf = {};
            lf.lfHeight = SkinFontHeight(90);
            lf.lfCharSet = DEFAULT_CHARSET;
            wcscpy(lf.lfFaceName, L"Arial");
            radioFont.CreateFontIndirect(&lf);
        }
        auto font = dc.Select(radioFont);
        // DT_CALCRECT only measures: the right and bottom edges shrink to the text while the left
        // and top edges stay.
        dc.DrawText(text, -1, &rcText, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
        // Made one pixel taller than measured, and check box text then moves up by one pixel.
        rcText.bottom = rcText.top + rcText.Height() + 1;
        if (!radio)
            rcText.OffsetRect(0, -1);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(text, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);

    // A check box shows the mark only as a tab stop; a focused radio button always does.
    if (focused && (radio || (GetStyle() & WS_TABSTOP) != 0))
    {
        // The frame grows 2 pixels sideways and 1 pixel up and down around the measured text.
        rcText.InflateRect(2, 1);
        DrawFocusMark(dc, rcText, colour);
    }
}

LRESULT CBmpBtnCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_HELP:
        return OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));
    case WM_MOUSELEAVE:
        return OnMouseLeave(wParam, lParam);
    case WM_MOUSEHOVER:
        return OnMouseHover(wParam, lParam);
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_GETDLGCODE:
        return OnGetDlgCode();
    case BM_SETSTYLE:
        OnSetStyle(wParam, lParam);
        return 0;
    case WM_UPDATEUISTATE:
        return OnUpdateUIState();
    case WM_GETOBJECT:
        // A zero answer, for another object ID or when no proxy could be made, falls through to
        // Default, which gives the platform's own object.
        if (const LRESULT answer = AnswerAccessibleObject(m_hWnd, wParam, lParam))
            return answer;
        return Default();
    case WM_DESCRIBE_FOR_READER:
        // lParam points at the AccessibleFacts on the sender's stack, and returning TRUE tells the
        // sender that they were filled.
        DescribeForReader(*reinterpret_cast<AccessibleFacts*>(lParam));
        return TRUE;
    case BM_GETCHECK:
        // An owner-drawn button keeps no check state of its own.
        return m_nCheck;
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

void CBmpBtnCtrl::OnMouseMove(UINT, CPoint)
{
    // A request is made once per entry, because m_bTracking is cleared only in OnMouseLeave.
    if (!m_bTracking)
    {
        // Hover after 1 ms of rest, and leave: both end the request.
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 1;
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    Default();
}

BOOL CBmpBtnCtrl::OnSetCursor(HWND hWnd, UINT, UINT)
{
    if (hWnd == m_hWnd && m_hCursor != nullptr)
    {
        // The previous cursor is remembered so that leaving the button can restore it.
        m_hOldCursor = ::SetCursor(m_hCursor);
        return TRUE;
    }
    m_hOldCursor = nullptr;
    return static_cast<BOOL>(Default());
}

BOOL CBmpBtnCtrl::OnEraseBkgnd(HDC)
{
    return TRUE;   // DrawItem covers every pixel
}

BOOL CBmpBtnCtrl::OnHelpInfo(HELPINFO*)
{
    return static_cast<BOOL>(Default());
}

LRESULT CBmpBtnCtrl::OnMouseHover(WPARAM, LPARAM)
{
    m_bHover = TRUE;
    if (m_ToolTip.m_hWnd != nullptr && m_nToolTipID != 0)
    {
        CString tip;
        // The tip text is loaded from the resource on each hover.
        tip.LoadString(m_nToolTipID);
        m_ToolTip.UpdateTipText(tip, this);
    }
    if (IsWindowEnabled())
        Invalidate(FALSE);
    // The leave request is still active: hover is reported once per entry.
    return 0;
}

LRESULT CBmpBtnCtrl::OnMouseLeave(WPARAM, LPARAM)
{
    m_bHover = FALSE;
    // Clearing the tracking flag lets the next mouse move ask again for hover and leave.
    m_bTracking = FALSE;
    if (m_hOldCursor != nullptr)
        ::SetCursor(m_hOldCursor);
    if (IsWindowEnabled())
        Invalidate(FALSE);
    return 0;
}

void CBmpBtnCtrl::OnLButtonDown(UINT, CPoint)
{
    Default();
}

LRESULT CBmpBtnCtrl::OnGetDlgCode()
{
    // Owner-drawn, the platform would answer "a button" only; a push button
    // says what it is, so that the dialog manager makes the focused one the
    // default and Enter presses it.
    if (!IsPushType(m_nButtonType))
        return Default();
    // A push button reports itself as a button, and as default or not according to m_bDefault.
    return DLGC_BUTTON | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void CBmpBtnCtrl::OnSetStyle(WPARAM wStyle, LPARAM bRedraw)
{
    // The dialog manager moves the default by setting BS_DEFPUSHBUTTON or
    // BS_PUSHBUTTON; the button remembers which and stays owner-drawn.
    if (IsPushType(m_nButtonType))
    {
        // Example: when the dialog manager sends BS_DEFPUSHBUTTON, m_bDefault becomes TRUE, and
        // the style written is BS_OWNERDRAW with the other bits kept, so DrawItem still runs.
        m_bDefault = (wStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        wStyle = (wStyle & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW;
    }
    DefWindowProc(BM_SETSTYLE, wStyle, bRedraw);
}

void CBmpBtnCtrl::DescribeForReader(AccessibleFacts& facts) const
{
    CString caption;
    GetWindowText(caption);
    // A name set through SetReaderName wins; otherwise the caption without its & marks is used, so
    // "&Next" is read as "Next".
    facts.name = m_strReaderName.IsEmpty() ? CaptionWithoutMarks(caption) : m_strReaderName;
    if (IsCheckType(m_nButtonType))
    {
        facts.role = ROLE_SYSTEM_CHECKBUTTON;
        // Only the checked bit comes from here; ReaderObject merges in the proxy's focus bits and
        // the window's availability.
        facts.state = m_nCheck != 0 ? STATE_SYSTEM_CHECKED : 0;
        facts.defaultAction = m_nCheck != 0 ? L"Uncheck" : L"Check";
    }
    else if (IsRadioType(m_nButtonType))
    {
        facts.role = ROLE_SYSTEM_RADIOBUTTON;
        facts.state = m_nCheck != 0 ? STATE_SYSTEM_CHECKED : 0;
        facts.defaultAction = L"Select";
    }
    else
    {
        facts.role = ROLE_SYSTEM_PUSHBUTTON;
        // A default push button reports STATE_SYSTEM_DEFAULT, following the m_bDefault value that
        // OnSetStyle keeps.
        facts.state = m_bDefault ? STATE_SYSTEM_DEFAULT : 0;
        facts.defaultAction = L"Press";
    }
}

LRESULT CBmpBtnCtrl::OnUpdateUIState()
{
    // The platform changes the keyboard cues: the focus mark follows.
    const LRESULT result = Default();
    // The repaint comes after the default processing, so ShowsFocus reads the updated UI state.
    Invalidate(FALSE);
    return result;
}

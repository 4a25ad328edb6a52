/*
 * Implements a static control that paints itself. Each setter stores its setting in a member; the
 * font setters edit m_lf, from which m_font is rebuilt, and most setters then repaint the label
 * and the parent's area under it at once. OnPaint builds an opaque label in a memory bitmap,
 * filled with a solid colour or with DrawGradient bands, draws the text with FormatFlags, and
 * copies the result in one block. The text can be drawn a second time, offset, for the 3D look, or
 * drawn from the centre when rotated. A window timer flips the flash phase, clicks either notify
 * the parent or open the text or URL through the shell, and a screen reader is given the text.
 */
#include "controls/skin_label.h"

#include <oleacc.h>
#include <shellapi.h>
#include <wchar.h>

#include "controls/accessible.h"

#include "controls/skin_font.h"

namespace {

enum LinkType
{
    kNoLink = 0,
    kWebLink = 1,
    kMailLink = 2
};

enum FlashMode
{
    kNoFlash = 0,
    kFlashText = 1,
    kFlashBackground = 2
};

// Caps the number of fill rectangles for a wide label; a label narrower than this gets one band
// per pixel column.
const int kMaxGradientBands = 100;

}  // namespace

CSkinLabel::CSkinLabel() : m_crText(::GetSysColor(COLOR_WINDOWTEXT))
{
    // This fill is used when no solid background has been set; OnSysColorChange rebuilds it when
    // the button-face colour changes.
    m_hbrDefault.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

CSkinLabel::~CSkinLabel()
{
    // m_font, m_hbrDefault and m_hbrBk delete their handles. The window, if
    // any, is unbound by CWnd's destructor; the flash timer dies with it.
}

void CSkinLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // Runs when a template control is bound. It copies that control's font into m_lf, so later
    // setters change one attribute of the dialog's font; a control with no font falls back to the
    // stock system font.
    HGDIOBJ font = GetFont();
    if (font == nullptr)
        font = ::GetStockObject(SYSTEM_FONT);
    ::GetObjectW(font, sizeof(m_lf), &m_lf);
    RecreateFont();
}

void CSkinLabel::RecreateFont()
{
    // Deleting first lets CreateFontIndirect put the new handle into the same CFont; every font
    // setter edits m_lf and then calls this.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
}

void CSkinLabel::RedrawLabel()
{
    // A label that is not on the screen (its dialog not shown yet) is drawn
    // whole when it appears.
    if (m_hWnd == nullptr || !IsWindowVisible())
        return;
    CRect rc;
    // Taken in screen coordinates, then mapped into the parent's client coordinates so the parent
    // repaints exactly the area under the label. RDW_UPDATENOW paints the label before the parent.
    GetWindowRect(&rc);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HWND parent = GetParent();
    if (parent != nullptr)
    {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
        ::InvalidateRect(parent, &rc, TRUE);
        ::UpdateWindow(parent);
    }
}

CSkinLabel& CSkinLabel::SetBkColor(COLORREF crStart, COLORREF crEnd, BOOL bGradient)
{
    m_crBk = crStart;
    m_crGradientEnd = crEnd;
    m_bGradient = bGradient;
    // In gradient mode m_hbrBk stays empty; OnPaint then draws bands, and a solid fill falls back
    // to m_hbrDefault.
    m_hbrBk.DeleteObject();
    if (!bGradient)
        m_hbrBk.CreateSolidBrush(crStart);
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetTextColor(COLORREF crText)
{
    m_crText = crText;
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetText(const CString& strText)
{
    if (m_hWnd != nullptr)
        SetWindowText(strText);
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetFontBold(BOOL bBold)
{
    m_lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    RecreateFont();
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetFontName(const CString& strFont, BYTE byCharSet)
{
    if (strFont.GetLength() >= LF_FACESIZE)
        return *this;
    wcscpy(m_lf.lfFaceName, strFont);
    m_lf.lfCharSet = byCharSet;
    RecreateFont();
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetFontUnderline(BOOL bSet)
{
    m_lf.lfUnderline = static_cast<BYTE>(bSet);
    RecreateFont();
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetFontItalic(BOOL bSet)
{
    m_lf.lfItalic = static_cast<BYTE>(bSet);
    RecreateFont();
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetFontSize(int nSize)
{
    // Points of the skin: the height they give at 96 DPI, on any screen.
    m_lf.lfHeight = SkinFontHeight(nSize * 10);
    m_lf.lfWidth = 0;
    RecreateFont();
    RedrawLabel();
    return *this;
}

void CSkinLabel::SetStyleBit(DWORD dwStyle, bool bSet, UINT nFlags)
{
    if (bSet)
        ModifyStyle(0, dwStyle, nFlags);
    else
        ModifyStyle(dwStyle, 0, nFlags);
}

CSkinLabel& CSkinLabel::SetSunken(BOOL bSet)
{
    if (m_hWnd != nullptr)
    {
        if (bSet)
            ModifyStyleEx(0, WS_EX_STATICEDGE, SWP_DRAWFRAME);
        else
            ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_DRAWFRAME);
    }
    return *this;
}

CSkinLabel& CSkinLabel::SetBorder(BOOL bSet)
{
    if (m_hWnd != nullptr)
        SetStyleBit(WS_BORDER, bSet != FALSE, SWP_DRAWFRAME);
    return *this;
}

CSkinLabel& CSkinLabel::SetTransparent(BOOL bSet)
{
    m_bTransparent = bSet;
    if (m_hWnd != nullptr)
        ModifyStyleEx(0, WS_EX_TRANSPARENT);
    RedrawLabel();
    return *this;
}

void CSkinLabel::StartFlash(int nMode)
{
    // Flashing starts in the off phase; OnPaint hides the text while the phase is FALSE, and each
    // tick inverts it.
    m_bFlashPhase = FALSE;
    if (m_hWnd != nullptr)
    {
        // A window timer of this label; without a window there is nothing
        // to blink yet (a timer without a window would belong to the thread).
        SetTimer(kFlashTimer, kFlashPeriod);
        m_bTimerStarted = TRUE;
    }
    m_nFlashMode = nMode;
}

void CSkinLabel::StopFlashTimer()
{
    // Harmless when it has stopped already: m_bTimerStarted stays set.
    if (m_bTimerStarted && m_hWnd != nullptr)
        KillTimer(kFlashTimer);
}

CSkinLabel& CSkinLabel::FlashText(BOOL bActivate)
{
    StopFlashTimer();
    if (bActivate)
        StartFlash(kFlashText);
    else
        m_nFlashMode = kNoFlash;
    return *this;
}

CSkinLabel& CSkinLabel::FlashBackground(BOOL bActivate)
{
    // Turning it off leaves the mode as it is; it paints nothing different.
    StopFlashTimer();
    if (bActivate)
        StartFlash(kFlashBackground);
    return *this;
}

void CSkinLabel::SetLinkType(int nLinkType, BOOL bNotifyParent)
{
    m_nLinkType = nLinkType;
    m_bNotify = bNotifyParent;
    // Without SS_NOTIFY a static control gets neither clicks nor cursor
    // requests.
    if (m_hWnd != nullptr)
        SetStyleBit(SS_NOTIFY, m_nLinkType != kNoLink);
}

CSkinLabel& CSkinLabel::SetLink(BOOL bLink, BOOL bNotifyParent)
{
    SetLinkType(bLink ? kWebLink : kNoLink, bNotifyParent);
    return *this;
}

CSkinLabel& CSkinLabel::SetLinkCursor(HCURSOR hCursor)
{
    m_hLinkCursor = hCursor;
    return *this;
}

CSkinLabel& CSkinLabel::SetText3D(BOOL bSet, BOOL bDownRight)
{
    m_b3D = bSet;
    m_b3DDownRight = bDownRight;
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetRotation(int nAngle, BOOL bFromCentre)
{
    m_lf.lfEscapement = nAngle * 10;
    m_lf.lfOrientation = nAngle * 10;
    m_bRotateFromCentre = bFromCentre;
    RecreateFont();
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetText3DColor(COLORREF cr3DColor)
{
    m_cr3D = cr3DColor;
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetLogFont(LOGFONTW logFont)
{
    m_lf = logFont;
    RecreateFont();
    RedrawLabel();
    return *this;
}

CSkinLabel& CSkinLabel::SetMailLink(BOOL bEnable, BOOL bNotifyParent)
{
    SetLinkType(bEnable ? kMailLink : kNoLink, bNotifyParent);
    return *this;
}

CSkinLabel& CSkinLabel::SetLinkURL(const CString& strURL)
{
    m_strURL = strURL;
    return *this;
}

void CSkinLabel::DrawGradient(HDC hdc, const RECT& rc, COLORREF crLeft, COLORREF crRight, int nMaxBands)
{
    const int width = rc.right - rc.left;
    // Example: a width of 250 and nMaxBands of 100 give 100 bands. The first 99 are 250 / 100 = 2
    // pixels wide, and the last runs from 198 to the right edge, 52 pixels. A width of 0 draws
    // nothing; d stays at least 1 so the divisions below are defined.
    const int n = nMaxBands < width ? nMaxBands : width;
    const int d = n > 1 ? n : 1;

    // Running colour components in 1/256 units; the steps truncate toward
    // zero, so the last band stops one step short of crRight.
    int red = GetRValue(crLeft) * 256;
    int green = GetGValue(crLeft) * 256;
    int blue = GetBValue(crLeft) * 256;
    // For red going from 0 to 255 over 100 bands, the step is 65280 / 100 = 652, so the last
    // band's red is 99 * 652 / 256 = 252.
    const int redStep = ((GetRValue(crRight) - GetRValue(crLeft)) * 256) / d;
    const int greenStep = ((GetGValue(crRight) - GetGValue(crLeft)) * 256) / d;
    const int blueStep = ((GetBValue(crRight) - GetBValue(crLeft)) * 256) / d;
    const int bandWidth = width / d;

    ::SelectObject(hdc, ::GetStockObject(NULL_PEN));
    int x = rc.left;
    for (int i = 0; i < n; ++i)
    {
        const int right = i == n - 1 ? rc.right : x + bandWidth;
        const RECT band = {x, rc.top, right, rc.bottom};
        CBrush brush(RGB(red / 256, green / 256, blue / 256));
        ::FillRect(hdc, &band, brush);
        red += redStep;
        green += greenStep;
        blue += blueStep;
        x = right;
    }
}

UINT CSkinLabel::FormatFlags(DWORD dwStyle, const wchar_t* pszText)
{
    UINT flags;
    // The low five bits (SS_TYPEMASK) hold the static type; any other type is drawn left-aligned
    // with word wrap.
    switch (dwStyle & 0x1F)
    {
    case SS_CENTER:
        flags = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        flags = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        flags = DT_LEFT;
        break;
    default:
        flags = DT_LEFT | DT_WORDBREAK;
        break;
    }
    if (wcschr(pszText, L'\t') != nullptr)
        flags |= DT_EXPANDTABS;
    // SS_CENTERIMAGE replaces the flags built so far, including DT_EXPANDTABS. The text is centred
    // on one line both ways, or only across when it contains a line break.
    if ((dwStyle & SS_CENTERIMAGE) != 0)
        flags = wcsstr(pszText, L"\r\n") != nullptr ? DT_CENTER : DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // As for the platform's static control: "&" stays a character.
    if ((dwStyle & SS_NOPREFIX) != 0)
        flags |= DT_NOPREFIX;
    return flags;
}

bool CSkinLabel::Fits(const wchar_t* pszText) const
{
    CRect room;
    GetClientRect(&room);
    CClientDC dc(m_hWnd);
    auto font = dc.Select(m_font);
    // Measured as painted: a word longer than a line widens the rectangle,
    // more lines lengthen it.
    CRect needed = room;
    // With DT_CALCRECT, DrawText draws nothing and only grows or shrinks needed to fit the text,
    // starting from the client rectangle.
    dc.DrawText(pszText, -1, &needed, FormatFlags(GetStyle(), pszText) | DT_CALCRECT);
    return needed.right <= room.right && needed.bottom <= room.bottom;
}

LRESULT CSkinLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_TIMER:
        // The handlers are reached through this hand-written switch; each one that calls Default
        // still hands the message to the static control.
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_SYSCOLORCHANGE:
        OnSysColorChange();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_GETOBJECT:
        // A nonzero answer comes from the shared accessible helper; otherwise the static control
        // answers.
        if (const LRESULT answer = AnswerAccessibleObject(m_hWnd, wParam, lParam))
            return answer;
        return Default();
    case WM_DESCRIBE_FOR_READER:
    {
        // Its words as it paints them.
        auto& facts = *reinterpret_cast<AccessibleFacts*>(lParam);
        facts.role = ROLE_SYSTEM_STATICTEXT;
        facts.state = STATE_SYSTEM_READONLY;
        CString text;
        GetWindowText(text);
        // Under SS_NOPREFIX "&" is painted as a character, so the text is read as it stands;
        // otherwise it goes through CaptionWithoutMarks.
        facts.name = (GetStyle() & SS_NOPREFIX) != 0 ? text : CaptionWithoutMarks(text);
        return TRUE;
    }
    default:
        return CStatic::WindowProc(message, wParam, lParam);
    }
}

void CSkinLabel::OnTimer(UINT_PTR)
{
    // Each tick inverts the phase and repaints at once, so the text shows and hides every
    // kFlashPeriod ms.
    m_bFlashPhase = !m_bFlashPhase;
    RedrawLabel();
    Default();
}

void CSkinLabel::OnLButtonDown(UINT, CPoint)
{
    // Notifying the parent takes precedence over both link kinds: the parent gets kLinkClicked
    // with the control's id, and nothing is opened. A web link opens m_strURL, or the label's own
    // text when no URL is set; a mail link always uses "mailto:" plus the text.
    if (m_bNotify)
    {
        NMHDR nm = {};
        nm.hwndFrom = m_hWnd;
        nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.code = kLinkClicked;
        ::SendMessageW(GetParent(), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    else if (m_nLinkType == kWebLink)
    {
        CString text;
        GetWindowText(text);
        ::ShellExecuteW(nullptr, L"open", m_strURL.IsEmpty() ? text : m_strURL, nullptr, nullptr, SW_SHOWNORMAL);
    }
    else if (m_nLinkType == kMailLink)
    {
        CString text;
        GetWindowText(text);
        CString target(L"mailto:");
        target += text;
        ::ShellExecuteW(nullptr, nullptr, target, nullptr, nullptr, SW_SHOWNORMAL);
    }
    Default();
}

BOOL CSkinLabel::OnSetCursor(HWND, UINT, UINT)
{
    // Returning TRUE stops the cursor from being reset; with no link cursor set, the static
    // control's default handling chooses the cursor.
    if (m_hLinkCursor != nullptr)
    {
        ::SetCursor(m_hLinkCursor);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

void CSkinLabel::OnSysColorChange()
{
    m_hbrDefault.DeleteObject();
    m_hbrDefault.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    RedrawLabel();
}

BOOL CSkinLabel::OnEraseBkgnd(HDC)
{
    return TRUE;   // the paint covers the label, or leaves the parent's background
}

void CSkinLabel::OnPaint()
{
    CPaintDC dc(m_hWnd);
    CRect rc;
    GetClientRect(&rc);
    CString text;
    GetWindowText(text);

    // An opaque label is composed off screen and copied in one block.
    CDC mem;
    CBitmap buffer;
    // Buffering happens only for an opaque label whose memory DC and bitmap are both created. A
    // transparent label, or a failed creation, draws straight onto the paint DC, so the parent's
    // background shows through.
    const bool buffered = !m_bTransparent && mem.CreateCompatibleDC(dc) &&
                          buffer.CreateCompatibleBitmap(dc, rc.Width(), rc.Height());
    // Every drawing call below goes through draw, which points at the buffer or at the screen.
    CDCHandle draw(buffered ? mem.m_hDC : dc.m_hDC);
    {
        CSelection canvas(buffered ? mem.m_hDC : nullptr, buffer.m_hObject);
        const int oldMode = draw.SetBkMode(TRANSPARENT);
        const COLORREF oldColour = draw.SetTextColor(m_crText);
        auto font = draw.Select(m_font);

        if (!m_bTransparent)
        {
            if (m_bGradient)
                DrawGradient(draw, rc, m_crBk, m_crGradientEnd, kMaxGradientBands);
            else
                draw.FillRect(rc, m_hbrBk.m_hObject != nullptr ? m_hbrBk : m_hbrDefault);
        }

        if (m_nFlashMode == kFlashText && !m_bFlashPhase)
        {
            // The off phase: text in the background's colour.
            LOGBRUSH lb = {};
            // The text takes the colour of the solid background brush; when no such brush exists
            // it is drawn in black.
            COLORREF hidden = m_hbrBk.GetLogBrush(&lb) != 0 ? lb.lbColor : RGB(0, 0, 0);
            draw.SetTextColor(hidden);
        }

        const UINT flags = FormatFlags(GetStyle(), text);
        // The rotated path uses TextOut: FormatFlags, word wrap and the 3D copy do not apply here.
        if (m_bRotateFromCentre)
        {
            // The left end of the baseline at the centre: a rotated font
            // turns about the middle of the label.
            const UINT oldAlign = draw.SetTextAlign(TA_BASELINE | TA_LEFT);
            // Moving the viewport origin to the middle of the label makes (0, 0) its centre; the
            // origin and the alignment are restored before the text colour.
            const CPoint oldOrigin = draw.SetViewportOrg(rc.Width() / 2, rc.Height() / 2);
            draw.TextOut(0, 0, text, text.GetLength());
            draw.SetViewportOrg(oldOrigin.x, oldOrigin.y);
            draw.SetTextAlign(oldAlign);
        }
        else
        {
            CRect rcText = rc;
            draw.DrawText(text, -1, &rcText, flags);
            if (m_b3D)
            {
                // The second copy goes over the first.
                draw.SetTextColor(m_cr3D);
                // Example: down-right moves the second copy by (+1, +1), otherwise by (-1, -1).
                const int offset = m_b3DDownRight ? 1 : -1;
                rcText.OffsetRect(offset, offset);
                draw.DrawText(text, -1, &rcText, flags);
            }
        }

        draw.SetBkMode(oldMode);
        draw.SetTextColor(oldColour);
        // The copy happens inside this scope, while the buffer is still selected into mem.
        if (buffered)
            dc.BitBlt(0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    }
}

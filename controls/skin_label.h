// A static text that paints itself: its own font and colour, over a solid or
// gradient background or none at all, optionally blinking, embossed with an
// offset copy, rotated about its centre, or acting as a web or mail link.
//
// A dialog binds a template static control to it (DDX_Control), which copies
// the control's font, then configures it with setters; every setter returns
// the label so that calls can be chained. Before the label has a window the
// setters only store their values.
#pragma once

#include <windows.h>

#include "framework/ctrls.h"
#include "framework/gdi.h"

class CSkinLabel : public CStatic
{
public:
    // Sent to the parent in a WM_NOTIFY when a notifying link is clicked.
    static const UINT kLinkClicked = 0x8200;
    static const UINT_PTR kFlashTimer = 1;
    static const UINT kFlashPeriod = 500;   // ms

    CSkinLabel();
    ~CSkinLabel() override;

    void PreSubclassWindow() override;

    // bGradient FALSE: a solid background of crStart. TRUE: a gradient from
    // crStart at the left to crEnd at the right.
    virtual CSkinLabel& SetBkColor(COLORREF crStart, COLORREF crEnd = 0, BOOL bGradient = FALSE);
    virtual CSkinLabel& SetTextColor(COLORREF crText);
    virtual CSkinLabel& SetText(const CString& strText);
    virtual CSkinLabel& SetFontBold(BOOL bBold);
    // A face name of LF_FACESIZE characters or more is refused: the font
    // stays as it was (a cut name would name another face).
    virtual CSkinLabel& SetFontName(const CString& strFont, BYTE byCharSet = ANSI_CHARSET);
    virtual CSkinLabel& SetFontUnderline(BOOL bSet);
    virtual CSkinLabel& SetFontItalic(BOOL bSet);
    // In points of the skin (controls/skin_font.h): the text has the pixel
    // height these points give at 96 DPI, whatever the screen's DPI.
    virtual CSkinLabel& SetFontSize(int nSize);
    virtual CSkinLabel& SetSunken(BOOL bSet);
    virtual CSkinLabel& SetBorder(BOOL bSet);
    // The window keeps WS_EX_TRANSPARENT once it has it.
    virtual CSkinLabel& SetTransparent(BOOL bSet);
    // Blinks the text (over a solid background) every kFlashPeriod ms.
    virtual CSkinLabel& FlashText(BOOL bActivate);
    // Runs the flash timer in background mode, which paints nothing different.
    virtual CSkinLabel& FlashBackground(BOOL bActivate);
    virtual CSkinLabel& SetLink(BOOL bLink, BOOL bNotifyParent = FALSE);
    virtual CSkinLabel& SetLinkCursor(HCURSOR hCursor);
    virtual CSkinLabel& SetText3D(BOOL bSet, BOOL bDownRight = TRUE);
    // Escapement and orientation in degrees; bFromCentre draws the text from
    // the centre of the label.
    virtual CSkinLabel& SetRotation(int nAngle, BOOL bFromCentre = TRUE);
    virtual CSkinLabel& SetText3DColor(COLORREF cr3DColor);
    virtual CSkinLabel& SetLogFont(LOGFONTW logFont);
    virtual CSkinLabel& SetMailLink(BOOL bEnable, BOOL bNotifyParent = FALSE);
    virtual CSkinLabel& SetLinkURL(const CString& strURL);

    // Fills rc with at most nMaxBands vertical bands from crLeft to crRight.
    // The first band has crLeft exactly, the last stops one step short of
    // crRight; the last band takes what the equal bands leave over. Leaves
    // the stock null pen selected in hdc.
    static void DrawGradient(HDC hdc, const RECT& rc, COLORREF crLeft, COLORREF crRight, int nMaxBands);
    // DrawText flags for the static style dwStyle and the text.
    static UINT FormatFlags(DWORD dwStyle, const wchar_t* pszText);
    // True when pszText, painted as this label paints it (unrotated), fits
    // its window: no word runs past its right edge, no line below its bottom.
    bool Fits(const wchar_t* pszText) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    BOOL OnSetCursor(HWND hWnd, UINT nHitTest, UINT message);
    void OnSysColorChange();
    void OnPaint();
    BOOL OnEraseBkgnd(HDC hdc);

private:
    // Repaints the label at once, then the parent's area under it, so that a
    // transparent label is drawn again over a fresh background.
    void RedrawLabel();
    void RecreateFont();
    void StartFlash(int nMode);
    void StopFlashTimer();
    void SetLinkType(int nLinkType, BOOL bNotifyParent);
    // Adds (bSet) or removes a style bit of the window.
    void SetStyleBit(DWORD dwStyle, bool bSet, UINT nFlags = 0);

    COLORREF m_crText;
    COLORREF m_cr3D = RGB(255, 255, 255);
    CBrush m_hbrDefault;   // background when no solid one is set; follows COLOR_BTNFACE
    CBrush m_hbrBk;        // the solid background of SetBkColor
    LOGFONTW m_lf = {};
    CFont m_font;
    BOOL m_bFlashPhase = FALSE;
    BOOL m_bTimerStarted = FALSE;
    int m_nLinkType = 0;   // 0 none, 1 web, 2 mail
    BOOL m_bTransparent = FALSE;
    BOOL m_b3D = FALSE;
    BOOL m_bNotify = FALSE;
    BOOL m_bRotateFromCentre = FALSE;
    int m_nFlashMode = 0;   // 0 none, 1 text, 2 background
    HCURSOR m_hLinkCursor = nullptr;
    BOOL m_b3DDownRight = FALSE;
    BOOL m_bGradient = FALSE;
    COLORREF m_crGradientEnd = 0;
    COLORREF m_crBk = 0;
    CString m_strURL;
};

// An owner-drawn button painted from one picture per state, with its own
// check state.
//
// A dialog binds a template button to it (DDX_Control), then SetBitmaps turns
// it owner-drawn and gives it its pictures, and SizeToBitmap gives it the
// size of the normal picture. The button type (push, check box, radio) is the
// one the template gave it, captured by the first SetBitmaps. Captions are
// drawn in white (grey when disabled) over the picture, in the parent's font;
// radio types use a 9-point "Arial" measured as the skin measures points
// (controls/skin_font.h).
//
// From the keyboard a skin button works as the platform's buttons do: Space
// presses it (or toggles a check box), a push button tells the dialog manager
// that it is one, so that the focused push button is the one Enter presses,
// and a focused tab stop shows the skin's focus mark when the platform shows
// keyboard cues. A screen reader hears the button as its picture shows it
// (controls/accessible.h).
#pragma once

#include <windows.h>

#include "controls/region_bitmap.h"
#include "framework/ctrls.h"

class CBmpBtnCtrl : public CButton
{
public:
    static const CRuntimeClass classCBmpBtnCtrl;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCBmpBtnCtrl; }

    CBmpBtnCtrl() = default;
    ~CBmpBtnCtrl() override = default;

    // Loads the state pictures (0: the state has none and shows the normal
    // one, as does a state given the normal one's ID, which is not loaded
    // twice); only the low 16 bits of an ID count. Captures the button type on
    // the first call and makes the button owner-drawn in any case. FALSE when
    // the normal picture does not load (nothing else is loaded then) or any
    // other given picture does not. Neither resizes nor repaints.
    BOOL SetBitmaps(UINT nIDNormal, UINT nIDPressed, UINT nIDHover, UINT nIDChecked, UINT nIDDisabled,
                    UINT nIDDisabledChecked);

    // Gives the window the normal picture's size (check and radio types keep
    // the room they had for their text beside the picture and are 4 pixels
    // taller) and moves it to (x, y) of the parent unless both are 0. A push
    // button with a transparent colour gets the picture's shape as its region.
    virtual void SizeToBitmap(int x, int y);
    virtual int GetCheck() const;
    // Ignored while the window is disabled; repaints when the state changes.
    virtual void SetCheck(int nCheck);
    // The low byte of the style captured by the first SetBitmaps, or -1.
    virtual int GetButtonType() const;

    // Not used by the wizard: a colour key that cuts the push button's window
    // to the normal picture's shape at the next SizeToBitmap (rcKeep as for
    // CRegionBitmap::GetRegion), and a cursor of its own over the button.
    void SetTransparentColor(COLORREF crKey, const RECT& rcKeep);
    void SetBtnCursor(HCURSOR hCursor) { m_hCursor = hCursor; }
    // The name a screen reader reads for a button whose picture says what it
    // does and that has no caption; by default the caption is read.
    void SetReaderName(const wchar_t* name) { m_strReaderName = name; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnSetCursor(HWND hWnd, UINT nHitTest, UINT message);
    BOOL OnEraseBkgnd(HDC hdc);
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(UINT nFlags, CPoint point);
    LRESULT OnGetDlgCode();
    void OnSetStyle(WPARAM wStyle, LPARAM bRedraw);
    LRESULT OnUpdateUIState();

private:
    // Role, name, check state and default action, as the picture shows them.
    void DescribeForReader(struct AccessibleFacts& facts) const;
    // The focus mark goes on a focused enabled button unless the platform
    // hides keyboard cues (ODS_NOFOCUSRECT, or UISF_HIDEFOCUS in the UI state).
    bool ShowsFocus(UINT itemState) const;
    // White on an enabled button, the platform's grey text on a disabled one:
    // the caption's colour and its focus mark's.
    COLORREF CaptionColour() const;
    // The skin's focus mark: a dotted frame on rc in the caption's colour.
    static void DrawFocusMark(CDCHandle dc, const CRect& rc, COLORREF colour);
    const CRegionBitmap& ChoosePicture(UINT itemState) const;
    void DrawPushButton(CDCHandle dc, CRect rc, UINT itemState, const CRegionBitmap& picture);
    void DrawCheckOrRadio(CDCHandle dc, const CRect& rcClient, UINT itemState, const CRegionBitmap& picture,
                          bool radio);

    CRegionBitmap m_bmpNormal;
    CRegionBitmap m_bmpPressed;
    CRegionBitmap m_bmpChecked;
    CRegionBitmap m_bmpHover;
    CRegionBitmap m_bmpDisabled;
    CRegionBitmap m_bmpDisabledChecked;
    COLORREF m_crTransparent = CLR_INVALID;   // no colour key
    RECT m_rcKeep = {0, 0, 0, 0};
    BOOL m_bHover = FALSE;
    // The hover state has a picture of its own or the normal one by its ID.
    bool m_bHoverPicture = false;
    BOOL m_bTracking = FALSE;
    int m_nCheck = 0;
    HCURSOR m_hOldCursor = nullptr;
    HCURSOR m_hCursor = nullptr;
    int m_nButtonType = -1;
    // A push button that is the dialog's default one (BS_DEFPUSHBUTTON to
    // the dialog manager, which moves the default with the focus).
    BOOL m_bDefault = FALSE;
    UINT m_nToolTipID = 0;
    CToolTipCtrl m_ToolTip;
    CString m_strReaderName;
};

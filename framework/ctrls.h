// The platform's controls used by the wizard: buttons, static texts, the
// progress bar and tooltips.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/wnd.h"

class CButton : public CWnd
{
public:
    static const CRuntimeClass classCButton;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCButton; }

    BOOL Create(const wchar_t* pszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
    UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }

    // The owner-draw hook: paints the button for a WM_DRAWITEM reflected from
    // the parent. The base draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct);

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatic : public CWnd
{
public:
    static const CRuntimeClass classCStatic;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCStatic; }

    BOOL Create(const wchar_t* pszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
};

class CProgressCtrl : public CWnd
{
public:
    static const CRuntimeClass classCProgressCtrl;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCProgressCtrl; }

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    // Each returns the previous position or step.
    int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CToolTipCtrl : public CWnd
{
public:
    static const CRuntimeClass classCToolTipCtrl;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCToolTipCtrl; }

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // Registers pWnd (the whole window) as a tool with the text.
    BOOL AddTool(CWnd* pWnd, const wchar_t* pszText);
    void UpdateTipText(const wchar_t* pszText, CWnd* pWnd);
    // Passes a mouse message on to the tooltip.
    void RelayEvent(MSG* pMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg)); }

private:
    void FillToolInfo(TOOLINFOW& ti, CWnd* pWnd, const wchar_t* pszText) const;
};

// Registers the common controls' window classes (ICC_ flags), loading their
// library on first use. A dialog template that holds such a control needs
// this before the dialog is created.
BOOL AfxInitCommonControls(DWORD classes);

#include "framework/ctrls.h"

const CRuntimeClass CButton::classCButton = {"CButton", &CWnd::classCWnd};
const CRuntimeClass CStatic::classCStatic = {"CStatic", &CWnd::classCWnd};
const CRuntimeClass CProgressCtrl::classCProgressCtrl = {"CProgressCtrl", &CWnd::classCWnd};
const CRuntimeClass CToolTipCtrl::classCToolTipCtrl = {"CToolTipCtrl", &CWnd::classCWnd};

BOOL AfxInitCommonControls(DWORD classes)
{
    // setup.exe binds comctl32 on this first call, by its full path in the
    // system folder (app/library_search.h): a library of that name beside
    // setup is never looked at, and a run without windows never loads it.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), classes};
    return ::InitCommonControlsEx(&icc);
}

BOOL CButton::Create(const wchar_t* pszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, L"BUTTON", pszCaption, dwStyle, rect, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    nID);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM)
    {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CStatic::Create(const wchar_t* pszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, L"STATIC", pszText, dwStyle, rect, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    nID);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    AfxInitCommonControls(ICC_PROGRESS_CLASS);
    return CreateEx(0, PROGRESS_CLASSW, nullptr, dwStyle, rect,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, nID);
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    AfxInitCommonControls(ICC_WIN95_CLASSES);
    const RECT none = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, none,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, 0);
}

void CToolTipCtrl::FillToolInfo(TOOLINFOW& ti, CWnd* pWnd, const wchar_t* pszText) const
{
    ti = TOOLINFOW();
    // The size common controls 5 (no manifest) accepts.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = pWnd->GetParent();
    ti.uId = reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
    ti.lpszText = const_cast<wchar_t*>(pszText);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, const wchar_t* pszText)
{
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return FALSE;
    TOOLINFOW ti;
    FillToolInfo(ti, pWnd, pszText);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::UpdateTipText(const wchar_t* pszText, CWnd* pWnd)
{
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return;
    TOOLINFOW ti;
    FillToolInfo(ti, pWnd, pszText);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

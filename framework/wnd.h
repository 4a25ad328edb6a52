// Window objects.
//
// A CWnd is bound to one HWND at a time:
//  - a window it creates (CreateEx) is bound at WM_NCCREATE;
//  - a dialog (CDialog) is bound at WM_INITDIALOG;
//  - an existing window (a dialog's control) is bound by SubclassWindow,
//    which puts the framework's window procedure in front of the control's.
// The object is unbound at WM_NCDESTROY, after the window's own handling of
// that message: the original window procedure is put back while the HWND is
// still valid, then the object forgets the handle and PostNcDestroy runs.
//
// Messages reach the virtual WindowProc. A class handles its messages in a
// plain switch there, calls handlers named after the messages (OnPaint,
// OnTimer...) and passes everything else to its base class's WindowProc
// explicitly. CWnd::WindowProc reflects the notifications that a child
// control should answer itself (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
// WM_CTLCOLOR*) to that control's OnChildNotify, and otherwise ends in
// DefWindowProc: the subclassed control's own procedure, or the platform's.
//
// No exception leaves a window procedure: the program is built without
// exceptions (and so without the C++ runtime's unwinding), so handlers report
// failure through their results.
#pragma once

#include <windows.h>

#include "framework/cstring.h"
#include "framework/object.h"
#include "framework/types.h"

class CWnd : public CObject
{
public:
    static const CRuntimeClass classCWnd;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCWnd; }

    CWnd() = default;
    // A window still bound is first unbound (its procedure restored), and
    // destroyed only when this object created it.
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object bound to hWnd, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Creation and binding.
    // pszClassName null: the framework's own window class (white background,
    // arrow cursor, redrawn on resize).
    BOOL CreateEx(DWORD dwExStyle, const wchar_t* pszClassName, const wchar_t* pszWindowName, DWORD dwStyle,
                  const RECT& rect, HWND hParent, UINT nID);
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    // Restores the window's own procedure and forgets the window.
    HWND UnsubclassWindow();
    BOOL DestroyWindow();

    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    // Runs when a window is bound by subclassing, before the framework's
    // procedure is installed.
    virtual void PreSubclassWindow();
    // Runs after the window is gone and the object unbound.
    virtual void PostNcDestroy();
    // Sees a message of a modal loop before it is dispatched; TRUE when the
    // message was handled and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The handling the window had before the framework: the subclassed
    // procedure, or the platform's default.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc for the message being handled now.
    LRESULT Default();
    // WM_COMMAND: TRUE when handled. The base reflects a control's
    // notification to the control's object.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: TRUE when handled, the result in *pResult.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification of this control reflected from its parent: TRUE when the
    // control handled it (the parent then does nothing more with it).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Operations on the bound window.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    // Removes then adds style bits; with nFlags not 0 the frame is updated
    // through SetWindowPos with those flags. FALSE when the style was
    // already so.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyStyleIndex(GWL_STYLE, dwRemove, dwAdd, nFlags);
    }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyStyleIndex(GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
    }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }

    void SetWindowText(const wchar_t* pszText) { ::SetWindowTextW(m_hWnd, pszText); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }

    void GetClientRect(RECT* pRect) const { ::GetClientRect(m_hWnd, pRect); }
    void GetWindowRect(RECT* pRect) const { ::GetWindowRect(m_hWnd, pRect); }
    void ScreenToClient(RECT* pRect) const;
    void ClientToScreen(RECT* pRect) const;
    BOOL SetWindowPos(HWND hInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hInsertAfter, x, y, cx, cy, nFlags);
    }
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }

    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }

    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(const RECT* pRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, pRect, bErase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* pRectUpdate = nullptr, HRGN hRgnUpdate = nullptr,
                      UINT nFlags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, pRectUpdate, hRgnUpdate, nFlags);
    }

    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, nullptr); }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

protected:
    // The procedure the window had before it was subclassed (for a dialog,
    // the platform's dialog procedure); null for the framework's own class.
    WNDPROC m_pfnSuper = nullptr;

    // The framework's window procedure, shared by every bound window.
    static LRESULT CALLBACK StdWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Binds this object to hWnd without touching the window procedure; false
    // when this thread's list of bound windows cannot take it.
    bool Attach(HWND hWnd);
    // Puts the framework's procedure in front of the window's own.
    void InstallProc();
    // The class procedure of the framework's own windows: binds the object
    // being created at WM_NCCREATE.
    static LRESULT CALLBACK CreationProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    BOOL ModifyStyleIndex(int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    // Called on WM_NCDESTROY and by the destructor: restore, then forget.
    void Unbind();
    BOOL ReflectToChild(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    bool m_bCreatedHere = false;   // CreateEx made this window
};

// Shows a message box owned by the application's main window, with the
// application's name as its caption. Returns the button pressed.
int AfxMessageBox(const wchar_t* pszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// Modal dialogs on a dialog template, and data exchange with their controls.
#pragma once

#include <windows.h>

#include "framework/wnd.h"

class CDialog;

// Carries one UpdateData pass: the direction and the dialog. A DDX_ routine
// that cannot do its part calls Fail; UpdateData then returns FALSE.
class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    CDataExchange(const CDataExchange&) = delete;
    CDataExchange& operator=(const CDataExchange&) = delete;

    void Fail() { m_bFailed = TRUE; }

    BOOL m_bSaveAndValidate;   // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
    BOOL m_bFailed = FALSE;
};

// Binds rControl to the dialog's control nIDC by subclassing it, once: a
// control already bound is left as it is. Fails when the dialog has no such
// control or it is bound to another object.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd
{
public:
    static const CRuntimeClass classCDialog;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCDialog; }

    // nIDTemplate is a dialog template in the resource module
    // (AfxGetResourceHandle). With no parent the application's main window
    // owns the dialog, unless the dialog is that window itself.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Creates the dialog, disables its owner and runs the dialog's own
    // message loop until EndDialog. Returns the value given to EndDialog
    // (IDOK from OnOK, IDCANCEL from OnCancel), or -1 when the dialog could
    // not be created or its controls could not be bound.
    virtual INT_PTR DoModal();
    // After DoModal: true when the platform could not create the dialog's
    // window (no desktop to make it on, a template that does not load), with
    // the platform's error, which may be 0.
    bool CreateFailed() const { return m_bCreateFailed; }
    DWORD CreateError() const { return m_dwCreateError; }
    // Ends the modal loop with nResult; the window is destroyed when
    // DoModal returns.
    void EndDialog(int nResult);

    // Binds the controls (UpdateData with FALSE); ends the dialog with -1 when
    // that fails. TRUE gives the focus to the first control that takes it.
    virtual BOOL OnInitDialog();
    // IDOK: UpdateData with TRUE, then EndDialog(IDOK) when that succeeded.
    virtual void OnOK();
    // IDCANCEL: EndDialog(IDCANCEL).
    virtual void OnCancel();

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Passes WM_SYSCOLORCHANGE on to the controls: the platform sends it to
    // top-level windows only, which must hand it to their children.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    // The template's dialog procedure: binds the object at WM_INITDIALOG and
    // leaves every other message to the platform's dialog handling.
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND OwnerWindow() const;

    int m_nModalResult = -1;
    bool m_bEndModal = false;
    bool m_bCreateFailed = false;
    DWORD m_dwCreateError = ERROR_SUCCESS;
};

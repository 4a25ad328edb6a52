#include "framework/dialog.h"

#include "framework/winapp.h"

const CRuntimeClass CDialog::classCDialog = {"CDialog", &CWnd::classCWnd};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd != nullptr)
        return;
    HWND hControl = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (hControl == nullptr || !rControl.SubclassWindow(hControl))
        pDX->Fail();
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

HWND CDialog::OwnerWindow() const
{
    HWND hOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (hOwner == nullptr)
    {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != this)
            hOwner = app->m_pMainWnd->m_hWnd;
    }
    // A child window cannot own a dialog: its top-level window does.
    return hOwner != nullptr && ::IsWindow(hOwner) ? ::GetAncestor(hOwner, GA_ROOT) : nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* pDlg = reinterpret_cast<CDialog*>(lParam);
    if (pDlg == nullptr || pDlg->m_hWnd != nullptr)
        return FALSE;
    // From here on the framework's procedure runs in front of the platform's
    // dialog procedure, which stays the default handling of every message.
    // A dialog its object cannot be bound to has no handlers: DoModal finds
    // it unbound and destroys it.
    if (!pDlg->Attach(hWnd))
        return FALSE;
    pDlg->InstallProc();
    return pDlg->OnInitDialog();
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr)
        return -1;
    m_nModalResult = -1;
    m_bEndModal = false;

    HWND hOwner = OwnerWindow();
    bool ownerDisabled = hOwner != nullptr && ::IsWindowEnabled(hOwner) && !::EnableWindow(hOwner, FALSE);
    ::SetLastError(ERROR_SUCCESS);
    HWND hWnd = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), hOwner,
                                     &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_bCreateFailed = hWnd == nullptr;
    m_dwCreateError = hWnd == nullptr ? ::GetLastError() : ERROR_SUCCESS;
    if (hWnd != nullptr && m_hWnd == hWnd)
    {
        if (!m_bEndModal && !::IsWindowVisible(hWnd))
            ::ShowWindow(hWnd, SW_SHOWNORMAL);
        MSG msg;
        while (!m_bEndModal)
        {
            BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0)
            {
                // WM_QUIT belongs to the outer loop: hand it on and give up.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_nModalResult = -1;
                break;
            }
            if (got == -1)
            {
                m_nModalResult = -1;
                break;
            }
            // Each bound window from the target up to the dialog may take
            // a message of the dialog first.
            bool handled = false;
            if (msg.hwnd == hWnd || ::IsChild(hWnd, msg.hwnd))
            {
                for (HWND h = msg.hwnd; h != nullptr && !handled; h = h == hWnd ? nullptr : ::GetParent(h))
                {
                    CWnd* pWnd = FromHandlePermanent(h);
                    handled = pWnd != nullptr && pWnd->PreTranslateMessage(&msg);
                }
            }
            if (!handled)
            {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    else
    {
        m_nModalResult = -1;
    }

    // Give the owner back its input before the dialog goes, so that the
    // activation passes to it.
    if (ownerDisabled)
        ::EnableWindow(hOwner, TRUE);
    if (hOwner != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hOwner);
    if (m_hWnd != nullptr)
        ::DestroyWindow(m_hWnd);   // unbinds the object at WM_NCDESTROY
    else if (hWnd != nullptr && ::IsWindow(hWnd))
        ::DestroyWindow(hWnd);
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEndModal = true;
    // Wake the modal loop if it waits for a message.
    if (m_hWnd != nullptr)
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE))
    {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Keyboard navigation of the dialog: Tab, arrows, Enter, Esc.
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE)
    {
        // Direct children only: a child dialog passes it on to its own.
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessageW(child, message, wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // Buttons report BN_CLICKED (0); Enter and Esc come with code 0 as well,
    // and accelerators with 1.
    if (HIWORD(wParam) != BN_CLICKED && HIWORD(wParam) != 1)
        return FALSE;
    switch (LOWORD(wParam))
    {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

#include "framework/wnd.h"

#include "framework/winapp.h"

const CRuntimeClass CWnd::classCWnd = {"CWnd", &CObject::classCObject};

namespace {

// The procedure a bound object replaced also lives in a window property, for
// the window that outlives its object (CWnd::StdWndProc): the window's own
// extra bytes and user data belong to the window's class.
const wchar_t kSuperProp[] = L"Framework.Super";
const wchar_t kClassName[] = L"Framework.Window";

// A pointer per thread in a Win32 TLS slot: the program is built without the
// C++ runtime's thread-local storage.
class ThreadSlot
{
public:
    ThreadSlot() : m_index(::TlsAlloc()) {}
    void* Get() const { return m_index != TLS_OUT_OF_INDEXES ? ::TlsGetValue(m_index) : nullptr; }
    void Set(void* value) const
    {
        if (m_index != TLS_OUT_OF_INDEXES)
            ::TlsSetValue(m_index, value);
    }

private:
    DWORD m_index;
};

// The message being handled on this thread, for CWnd::Default. Handlers
// nest (a handler may send a message), so each dispatch points the slot at
// its own record and puts the outer one back.
struct CurrentMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
const ThreadSlot g_currentMessage;

// Creation hands the object to the class procedure through this slot.
const ThreadSlot g_wndInit;

// The objects bound to this thread's windows, a list from the newest. A
// window's messages arrive on the thread that made it, where its object is
// bound, so each thread keeps its own list and no lock is needed. Every
// message looks its object up: a lookup here costs nothing, a window property
// costs a call to the window manager (on Wine a round trip to its server).
struct BoundWindow
{
    HWND hWnd;
    CWnd* pWnd;
    BoundWindow* next;
};
const ThreadSlot g_boundWindows;

void ForgetBoundWindow(HWND hWnd)
{
    BoundWindow* previous = nullptr;
    for (auto* bound = static_cast<BoundWindow*>(g_boundWindows.Get()); bound != nullptr; bound = bound->next)
    {
        if (bound->hWnd == hWnd)
        {
            if (previous != nullptr)
                previous->next = bound->next;
            else
                g_boundWindows.Set(bound->next);
            ::HeapFree(::GetProcessHeap(), 0, bound);
            return;
        }
        previous = bound;
    }
}

bool RegisterFrameworkClass(WNDPROC classProc)
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = classProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    registered = ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

}  // namespace

CWnd::~CWnd()
{
    if (m_hWnd == nullptr)
        return;
    HWND hWnd = m_hWnd;
    bool destroy = m_bCreatedHere;
    // Unbind first: from here on no message of this window reaches this
    // half-destroyed object.
    Unbind();
    if (destroy)
        ::DestroyWindow(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    for (auto* bound = static_cast<BoundWindow*>(g_boundWindows.Get()); bound != nullptr; bound = bound->next)
    {
        if (bound->hWnd == hWnd)
            return bound->pWnd;
    }
    return nullptr;
}

bool CWnd::Attach(HWND hWnd)
{
    auto* bound = static_cast<BoundWindow*>(::HeapAlloc(::GetProcessHeap(), 0, sizeof(BoundWindow)));
    if (bound == nullptr)
        return false;
    *bound = {hWnd, this, static_cast<BoundWindow*>(g_boundWindows.Get())};
    g_boundWindows.Set(bound);
    m_hWnd = hWnd;
    return true;
}

void CWnd::InstallProc()
{
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StdWndProc)));
    ::SetPropW(m_hWnd, kSuperProp, reinterpret_cast<HANDLE>(m_pfnSuper));
}

void CWnd::Unbind()
{
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return;
    // Teardown order: put the window's own procedure back while the handle
    // is still valid, then drop the properties, then forget the handle.
    // When someone subclassed the window after us, our procedure stays in
    // their chain; it then finds no object and forwards to the saved
    // procedure, so the property with the saved procedure stays as well.
    bool ours = ::GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CWnd::StdWndProc);
    if (m_pfnSuper != nullptr && ours)
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ForgetBoundWindow(hWnd);
    if (ours || m_pfnSuper == nullptr)
        ::RemovePropW(hWnd, kSuperProp);
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
    m_bCreatedHere = false;
}

LRESULT CALLBACK CWnd::CreationProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The class procedure of the framework's own windows. Messages before
    // WM_NCCREATE (WM_GETMINMAXINFO) get the default handling; WM_NCCREATE
    // binds the object and installs the framework's procedure, which handles
    // that message and everything after.
    CWnd* pWnd = static_cast<CWnd*>(g_wndInit.Get());
    if (message != WM_NCCREATE || pWnd == nullptr)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    g_wndInit.Set(nullptr);
    if (!pWnd->Attach(hWnd))
        return FALSE;   // creation fails
    pWnd->PreSubclassWindow();
    // Nothing to forward to: DefWindowProc is the platform's default.
    pWnd->m_pfnSuper = nullptr;
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StdWndProc));
    return StdWndProc(hWnd, message, wParam, lParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const wchar_t* pszClassName, const wchar_t* pszWindowName, DWORD dwStyle,
                    const RECT& rect, HWND hParent, UINT nID)
{
    if (m_hWnd != nullptr)
        return FALSE;
    CREATESTRUCTW cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = pszClassName;
    cs.lpszName = pszWindowName;
    cs.style = dwStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = hParent;
    cs.hMenu = (dwStyle & WS_CHILD) != 0 ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)) : nullptr;
    cs.hInstance = AfxGetInstanceHandle();
    if (!PreCreateWindow(cs))
        return FALSE;

    HWND hWnd = nullptr;
    if (cs.lpszClass == nullptr)
    {
        // Our own class: the object is bound at WM_NCCREATE, so it sees
        // WM_NCCREATE, WM_CREATE and everything after.
        if (!RegisterFrameworkClass(&CWnd::CreationProc))
            return FALSE;
        g_wndInit.Set(this);
        hWnd = ::CreateWindowExW(cs.dwExStyle, kClassName, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
        g_wndInit.Set(nullptr);
        // When creation fails after WM_NCCREATE the window is gone and
        // WM_NCDESTROY has unbound the object already.
        if (hWnd == nullptr)
            return FALSE;
    }
    else
    {
        // A platform class (a control): bound by subclassing right after
        // creation; it does not see its creation messages.
        hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
        if (hWnd == nullptr)
            return FALSE;
        if (!SubclassWindow(hWnd))
        {
            ::DestroyWindow(hWnd);
            return FALSE;
        }
    }
    m_bCreatedHere = true;
    return TRUE;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (m_hWnd != nullptr || hWnd == nullptr || !::IsWindow(hWnd) || FromHandlePermanent(hWnd) != nullptr ||
        !Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    InstallProc();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    return pParent != nullptr && SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)));
}

HWND CWnd::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    Unbind();
    return hWnd;
}

BOOL CWnd::DestroyWindow()
{
    // WM_NCDESTROY unbinds the object on the way.
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&)
{
    return TRUE;
}

void CWnd::PreSubclassWindow()
{
}

void CWnd::PostNcDestroy()
{
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CALLBACK CWnd::StdWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd == nullptr)
    {
        // The object let go of a window that someone else subclassed after
        // us: forward to the procedure we had replaced.
        WNDPROC super = reinterpret_cast<WNDPROC>(::GetPropW(hWnd, kSuperProp));
        return super != nullptr ? ::CallWindowProcW(super, hWnd, message, wParam, lParam)
                                : ::DefWindowProcW(hWnd, message, wParam, lParam);
    }

    // The program is built without exceptions, so none can unwind through
    // the platform's dispatcher.
    CurrentMessage current = {message, wParam, lParam};
    void* outer = g_currentMessage.Get();
    g_currentMessage.Set(&current);
    LRESULT result = pWnd->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY && pWnd->m_hWnd == hWnd)
    {
        pWnd->Unbind();
        pWnd->PostNcDestroy();
    }
    g_currentMessage.Set(outer);
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    switch (message)
    {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY:
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    case WM_DRAWITEM:
    {
        const auto* pDIS = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pDIS != nullptr && pDIS->CtlType != ODT_MENU &&
            ReflectToChild(pDIS->hwndItem, message, wParam, lParam, &result))
            return result;
        break;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &result))
            return result;
        break;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const auto* current = static_cast<const CurrentMessage*>(g_currentMessage.Get());
    return current != nullptr ? DefWindowProc(current->message, current->wParam, current->lParam)
                              : DefWindowProc(WM_NULL, 0, 0);
}

BOOL CWnd::ReflectToChild(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (hChild == nullptr || hChild == m_hWnd)
        return FALSE;
    CWnd* pChild = FromHandlePermanent(hChild);
    return pChild != nullptr && pChild->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    return ReflectToChild(reinterpret_cast<HWND>(lParam), WM_COMMAND, wParam, lParam, &result);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    return pHdr != nullptr && ReflectToChild(pHdr->hwndFrom, WM_NOTIFY, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL CWnd::ModifyStyleIndex(int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, nIndex));
    const DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, nIndex, static_cast<LONG_PTR>(newStyle));
    if (nFlags != 0)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& rString) const
{
    int length = GetWindowTextLength();
    if (length <= 0)
    {
        rString.Empty();
        return;
    }
    // The length may overstate (double-byte conversions); the copy tells.
    HANDLE heap = ::GetProcessHeap();
    auto* buffer = static_cast<wchar_t*>(::HeapAlloc(heap, 0, (length + 1) * sizeof(wchar_t)));
    if (buffer == nullptr)
    {
        rString.Empty();
        return;
    }
    int copied = ::GetWindowTextW(m_hWnd, buffer, length + 1);
    rString = CString(buffer, copied > 0 ? copied : 0);
    ::HeapFree(heap, 0, buffer);
}

void CWnd::ScreenToClient(RECT* pRect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(pRect), 2);
}

void CWnd::ClientToScreen(RECT* pRect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(pRect), 2);
}

int AfxMessageBox(const wchar_t* pszText, UINT nType, UINT)
{
    CWinApp* app = AfxGetApp();
    HWND owner = nullptr;
    if (app != nullptr && app->m_pMainWnd != nullptr && ::IsWindow(app->m_pMainWnd->m_hWnd))
        owner = app->m_pMainWnd->m_hWnd;
    const wchar_t* caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"";
    return ::MessageBoxW(owner, pszText, caption, nType);
}

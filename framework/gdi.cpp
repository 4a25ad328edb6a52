/*
 * Implements owning wrappers over GDI handles and device contexts. Every creating call on the GDI
 * object classes hands its new handle to Attach, which deletes the handle held before, so the
 * destructor frees only the last one. Point fonts are sized by converting tenths of a point to a
 * negative height on a measuring DC. CDC owns a memory DC, while CPaintDC and CClientDC pair
 * BeginPaint with EndPaint and GetDC with ReleaseDC over their lifetime.
 */
#include "framework/gdi.h"

#include "framework/winapp.h"

// Each record names its class and points at its base's record; CRuntimeClass::IsDerivedFrom walks
// these links up to CObject.
const CRuntimeClass CGdiObject::classCGdiObject = {"CGdiObject", &CObject::classCObject};
const CRuntimeClass CBitmap::classCBitmap = {"CBitmap", &CGdiObject::classCGdiObject};
const CRuntimeClass CRgn::classCRgn = {"CRgn", &CGdiObject::classCGdiObject};
const CRuntimeClass CFont::classCFont = {"CFont", &CGdiObject::classCGdiObject};
const CRuntimeClass CBrush::classCBrush = {"CBrush", &CGdiObject::classCGdiObject};
const CRuntimeClass CPen::classCPen = {"CPen", &CGdiObject::classCGdiObject};

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // Attaching the handle already held must not delete it first, or the object would keep a
    // deleted handle; a null pair reports FALSE.
    if (hObject == m_hObject)
        return hObject != nullptr;
    DeleteObject();
    m_hObject = hObject;
    return hObject != nullptr;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ hObject = m_hObject;
    m_hObject = nullptr;
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    // Detach clears the member before the platform call, so the object holds no handle afterwards
    // even when deletion fails.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, void* pObject) const
{
    return m_hObject != nullptr ? ::GetObjectW(m_hObject, nCount, pObject) : 0;
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

BOOL CBitmap::LoadBitmap(const wchar_t* pszResourceName)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), pszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(hdc, nWidth, nHeight));
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}

int CRgn::CombineRgn(HRGN a, HRGN b, int nMode)
{
    return m_hObject != nullptr ? ::CombineRgn(*this, a, b, nMode) : ERROR;
}

int CRgn::CopyRgn(HRGN hSource)
{
    // CombineRgn needs an existing destination, so an empty region is made first; RGN_COPY then
    // ignores the second source.
    if (m_hObject == nullptr && !CreateRectRgn(0, 0, 0, 0))
        return ERROR;
    return ::CombineRgn(*this, hSource, nullptr, RGN_COPY);
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* pLogFont)
{
    return Attach(::CreateFontIndirectW(pLogFont));
}

BOOL CFont::CreatePointFont(int nPointSize, const wchar_t* pszFaceName, HDC hdc)
{
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    if (pszFaceName != nullptr)
    {
        // A face name that does not fit is refused (the platform would pick
        // its default face), never cut into another name.
        if (wcslen(pszFaceName) >= LF_FACESIZE)
            return FALSE;
        wcscpy(lf.lfFaceName, pszFaceName);
    }
    return CreatePointFontIndirect(&lf, hdc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* pLogFont, HDC hdc)
{
    // Without a caller DC the screen DC is borrowed here and released after measuring.
    HDC hScreen = hdc == nullptr ? ::GetDC(nullptr) : nullptr;
    HDC hMeasure = hdc != nullptr ? hdc : hScreen;
    LOGFONTW lf = *pLogFont;
    // Points to device pixels in the DC's mapping mode: 72 points an inch,
    // in tenths, truncated toward zero.
    POINT pt[2] = {{0, ::GetDeviceCaps(hMeasure, LOGPIXELSY) * lf.lfHeight / 720}, {0, 0}};
    ::DPtoLP(hMeasure, pt, 2);
    // Converting both device points and subtracting turns the pixel height into logical units
    // while the origin cancels out: at 120 dpi, 90 tenths gives 120*90/720 = 15 device pixels.
    int height = pt[0].y - pt[1].y;
    // The height is made negative whatever the y direction of the mapping, which asks GDI to match
    // the character height rather than the cell height.
    lf.lfHeight = -(height < 0 ? -height : height);
    if (hScreen != nullptr)
        ::ReleaseDC(nullptr, hScreen);
    return CreateFontIndirect(&lf);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    return Attach(::CreateSolidBrush(crColor));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

void CDCHandle::FillSolidRect(const RECT& rc, COLORREF crColor) const
{
    // ExtTextOut with an opaque rectangle fills without a brush object.
    COLORREF old = ::SetBkColor(m_hDC, crColor);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

BOOL CDC::CreateCompatibleDC(HDC hdc)
{
    // A DC already held is deleted before it is replaced.
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(hdc);
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC()
{
    HDC hdc = Detach();
    return hdc != nullptr ? ::DeleteDC(hdc) : FALSE;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    m_hDC = nullptr;
    return hdc;
}

CPaintDC::CPaintDC(HWND hWnd) : m_ps(), m_hWnd(hWnd)
{
    // BeginPaint fills m_ps, including the area to repaint; the destructor passes the same
    // structure to EndPaint.
    m_hDC = ::BeginPaint(hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(HWND hWnd) : m_hWnd(hWnd)
{
    m_hDC = ::GetDC(hWnd);
}

CClientDC::~CClientDC()
{
    // Releases only when GetDC succeeded in the constructor.
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, m_hDC);
}

// GDI objects and device contexts.
//
// Owning wrappers (CGdiObject and its classes, CDC, CPaintDC, CClientDC)
// release their handle in the destructor, cannot be copied, and give the
// handle up only through Detach. CDCHandle borrows a DC that someone else
// releases (the item DC of an owner-draw request, for example).
//
// Selections restore themselves: Select returns a CSelection that puts the
// previous object back when it goes out of scope. Declare the objects first,
// then the DC, then the selections, so that they unwind in the safe order
// (selection restored, then DC released, then objects deleted).
#pragma once

#include <windows.h>

#include "framework/object.h"
#include "framework/types.h"

class CGdiObject : public CObject
{
public:
    static const CRuntimeClass classCGdiObject;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCGdiObject; }

    CGdiObject() = default;
    ~CGdiObject() override;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Takes ownership of hObject; a handle held before is deleted first.
    BOOL Attach(HGDIOBJ hObject);
    // Gives the handle up without deleting it.
    HGDIOBJ Detach();
    // Deletes the handle; FALSE when there was none or the platform refused.
    BOOL DeleteObject();
    int GetObject(int nCount, void* pObject) const;
};

class CBitmap : public CGdiObject
{
public:
    static const CRuntimeClass classCBitmap;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCBitmap; }

    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    // From the resource module (AfxGetResourceHandle).
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(const wchar_t* pszResourceName);
    BOOL CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitmap) const { return GetObject(sizeof(BITMAP), pBitmap); }
};

class CRgn : public CGdiObject
{
public:
    static const CRuntimeClass classCRgn;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCRgn; }

    operator HRGN() const { return static_cast<HRGN>(m_hObject); }

    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    // Combines a and b into this region, which must already exist.
    int CombineRgn(HRGN a, HRGN b, int nMode);
    // Makes this region (created when it holds none) a copy of hSource.
    int CopyRgn(HRGN hSource);
};

class CFont : public CGdiObject
{
public:
    static const CRuntimeClass classCFont;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFont; }

    operator HFONT() const { return static_cast<HFONT>(m_hObject); }

    BOOL CreateFontIndirect(const LOGFONTW* pLogFont);
    // nPointSize in tenths of a point, measured on hdc (the screen when
    // null). The height is truncated to whole pixels: 110 at 96 dpi gives a
    // character height of 14.
    BOOL CreatePointFont(int nPointSize, const wchar_t* pszFaceName, HDC hdc = nullptr);
    // As CreatePointFont, with lfHeight of pLogFont in tenths of a point.
    BOOL CreatePointFontIndirect(const LOGFONTW* pLogFont, HDC hdc = nullptr);
    int GetLogFont(LOGFONTW* pLogFont) const { return GetObject(sizeof(LOGFONTW), pLogFont); }
};

class CBrush : public CGdiObject
{
public:
    static const CRuntimeClass classCBrush;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCBrush; }

    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

    BOOL CreateSolidBrush(COLORREF crColor);
    int GetLogBrush(LOGBRUSH* pLogBrush) const { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CPen : public CGdiObject
{
public:
    static const CRuntimeClass classCPen;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCPen; }

    operator HPEN() const { return static_cast<HPEN>(m_hObject); }

    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};

// Selects an object into a DC for the lifetime of the scope and then selects
// the previous one back.
class CSelection
{
public:
    CSelection(HDC hdc, HGDIOBJ hObject)
        : m_hDC(hdc), m_hOld(hdc != nullptr && hObject != nullptr ? ::SelectObject(hdc, hObject) : nullptr) {}
    ~CSelection()
    {
        if (m_hOld != nullptr && m_hOld != HGDI_ERROR)
            ::SelectObject(m_hDC, m_hOld);
    }
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

    // The object that was selected before (what will be restored).
    HGDIOBJ Previous() const { return m_hOld; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// Saves the whole state of a DC and restores it at the end of the scope.
class CSavedDC
{
public:
    explicit CSavedDC(HDC hdc) : m_hDC(hdc), m_nSaved(hdc != nullptr ? ::SaveDC(hdc) : 0) {}
    ~CSavedDC()
    {
        if (m_nSaved != 0)
            ::RestoreDC(m_hDC, m_nSaved);
    }
    CSavedDC(const CSavedDC&) = delete;
    CSavedDC& operator=(const CSavedDC&) = delete;

private:
    HDC m_hDC;
    int m_nSaved;
};

// Drawing operations on a DC the object does not own.
class CDCHandle
{
public:
    explicit CDCHandle(HDC hdc = nullptr) : m_hDC(hdc) {}

    HDC m_hDC;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    [[nodiscard]] CSelection Select(HGDIOBJ hObject) const { return CSelection(m_hDC, hObject); }
    [[nodiscard]] CSelection Select(const CGdiObject& object) const { return CSelection(m_hDC, object.m_hObject); }
    [[nodiscard]] CSavedDC Save() const { return CSavedDC(m_hDC); }

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, HDC hSrc, int xSrc, int ySrc, DWORD dwRop) const
    {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, hSrc, xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, HDC hSrc, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop) const
    {
        return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, hSrc, xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
    }
    void FillRect(const RECT& rc, HBRUSH hBrush) const { ::FillRect(m_hDC, &rc, hBrush); }
    // Fills with a solid colour without changing the DC's brush.
    void FillSolidRect(const RECT& rc, COLORREF crColor) const;
    int DrawText(const wchar_t* pszText, int nCount, RECT* pRect, UINT nFormat) const
    {
        return ::DrawTextW(m_hDC, pszText, nCount, pRect, nFormat);
    }
    BOOL TextOut(int x, int y, const wchar_t* pszText, int nCount) const
    {
        return ::TextOutW(m_hDC, x, y, pszText, nCount);
    }
    BOOL DrawFocusRect(const RECT& rc) const { return ::DrawFocusRect(m_hDC, &rc); }
    int SetBkMode(int nMode) const { return ::SetBkMode(m_hDC, nMode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    COLORREF SetTextColor(COLORREF cr) const { return ::SetTextColor(m_hDC, cr); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    UINT SetTextAlign(UINT nFlags) const { return ::SetTextAlign(m_hDC, nFlags); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    CPoint SetViewportOrg(int x, int y) const
    {
        POINT old = {0, 0};
        ::SetViewportOrgEx(m_hDC, x, y, &old);
        return CPoint(old.x, old.y);
    }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    int SetStretchBltMode(int nMode) const { return ::SetStretchBltMode(m_hDC, nMode); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
};

// A DC this object created and deletes: a memory DC.
class CDC : public CDCHandle
{
public:
    CDC() = default;
    ~CDC() { DeleteDC(); }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory DC compatible with hdc (with the screen when null).
    BOOL CreateCompatibleDC(HDC hdc);
    BOOL DeleteDC();
    HDC Detach();
};

// The DC of one WM_PAINT: BeginPaint in the constructor, EndPaint in the
// destructor.
class CPaintDC : public CDCHandle
{
public:
    explicit CPaintDC(HWND hWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};

// The client-area DC of a window, released in the destructor.
class CClientDC : public CDCHandle
{
public:
    explicit CClientDC(HWND hWnd);
    ~CClientDC();
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

private:
    HWND m_hWnd;
};

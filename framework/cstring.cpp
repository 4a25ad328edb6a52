#include "framework/cstring.h"

#include <string.h>
#include <wchar.h>

#include "framework/winapp.h"

void CString::Free()
{
    if (m_psz != nullptr)
        ::HeapFree(::GetProcessHeap(), 0, m_psz);
    m_psz = nullptr;
    m_nLength = 0;
}

void CString::Assign(const wchar_t* pch, int nLength)
{
    Free();
    if (nLength <= 0)
        return;
    auto* text = static_cast<wchar_t*>(::HeapAlloc(::GetProcessHeap(), 0, (nLength + 1) * sizeof(wchar_t)));
    if (text == nullptr)
        return;
    memcpy(text, pch, nLength * sizeof(wchar_t));
    text[nLength] = L'\0';
    m_psz = text;
    m_nLength = nLength;
}

CString& CString::Append(const wchar_t* pch, int nLength)
{
    if (nLength <= 0)
        return *this;
    const int total = m_nLength + nLength;
    auto* text = static_cast<wchar_t*>(::HeapAlloc(::GetProcessHeap(), 0, (total + 1) * sizeof(wchar_t)));
    if (text == nullptr)
        return *this;
    if (m_nLength > 0)
        memcpy(text, m_psz, m_nLength * sizeof(wchar_t));
    memcpy(text + m_nLength, pch, nLength * sizeof(wchar_t));
    text[total] = L'\0';
    Free();
    m_psz = text;
    m_nLength = total;
    return *this;
}

int CString::Find(wchar_t ch, int nStart) const
{
    if (nStart < 0 || nStart > m_nLength)
        return -1;
    for (int i = nStart; i < m_nLength; ++i)
    {
        if (m_psz[i] == ch)
            return i;
    }
    return -1;
}

int CString::Find(const wchar_t* pszSub, int nStart) const
{
    if (pszSub == nullptr || nStart < 0 || nStart > m_nLength)
        return -1;
    const wchar_t* at = wcsstr(GetString() + nStart, pszSub);
    return at != nullptr ? static_cast<int>(at - GetString()) : -1;
}

bool CString::LoadString(UINT nID)
{
    return LoadString(AfxGetResourceHandle(), nID);
}

bool CString::LoadString(HINSTANCE hInstance, UINT nID)
{
    // With a zero buffer size LoadStringW hands out a pointer to the string
    // in the resource itself, so no length limit applies.
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(hInstance, nID, reinterpret_cast<wchar_t*>(&text), 0);
    if (length <= 0 || text == nullptr)
    {
        Free();
        return false;
    }
    Assign(text, length);
    return true;
}

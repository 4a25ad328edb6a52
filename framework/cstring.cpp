#include "framework/cstring.h"

#include "framework/winapp.h"

int CString::Find(wchar_t ch, int nStart) const
{
    if (nStart < 0 || nStart > GetLength())
        return -1;
    size_t at = m_str.find(ch, static_cast<size_t>(nStart));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* pszSub, int nStart) const
{
    if (pszSub == nullptr || nStart < 0 || nStart > GetLength())
        return -1;
    size_t at = m_str.find(pszSub, static_cast<size_t>(nStart));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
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
        m_str.clear();
        return false;
    }
    m_str.assign(text, static_cast<size_t>(length));
    return true;
}

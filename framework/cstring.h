// A small wide string with value semantics.
#pragma once

#include <windows.h>

#include <string>

class CString
{
public:
    CString() = default;
    CString(const wchar_t* psz) : m_str(psz != nullptr ? psz : L"") {}
    CString(const wchar_t* pch, int nLength) : m_str(pch != nullptr ? std::wstring(pch, nLength) : std::wstring()) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    operator const wchar_t*() const { return m_str.c_str(); }
    const wchar_t* GetString() const { return m_str.c_str(); }

    CString& operator=(const wchar_t* psz)
    {
        m_str = psz != nullptr ? psz : L"";
        return *this;
    }
    CString& operator+=(const wchar_t* psz)
    {
        if (psz != nullptr)
            m_str += psz;
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_str += other.m_str;
        return *this;
    }
    CString& operator+=(wchar_t ch)
    {
        m_str += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b)
    {
        CString result(a);
        result += b;
        return result;
    }
    bool operator==(const wchar_t* psz) const { return m_str == (psz != nullptr ? psz : L""); }
    bool operator!=(const wchar_t* psz) const { return !(*this == psz); }

    // Index of the first occurrence at or after nStart, or -1.
    int Find(wchar_t ch, int nStart = 0) const;
    int Find(const wchar_t* pszSub, int nStart = 0) const;

    // Loads string nID from the resource module; false (and an empty string)
    // when the module has no such string.
    bool LoadString(UINT nID);
    bool LoadString(HINSTANCE hInstance, UINT nID);

private:
    std::wstring m_str;
};

// A small wide string with value semantics, on the process heap: the program
// is built without the C++ library's strings.
#pragma once

#include <windows.h>
#include <wchar.h>

class CString
{
public:
    CString() = default;
    CString(const wchar_t* psz) { Assign(psz, psz != nullptr ? lstrlenW(psz) : 0); }
    CString(const wchar_t* pch, int nLength) { Assign(pch, pch != nullptr && nLength > 0 ? nLength : 0); }
    CString(const CString& other) { Assign(other.m_psz, other.m_nLength); }
    CString(CString&& other) noexcept : m_psz(other.m_psz), m_nLength(other.m_nLength)
    {
        other.m_psz = nullptr;
        other.m_nLength = 0;
    }
    ~CString() { Free(); }

    CString& operator=(const CString& other)
    {
        if (this != &other)
        {
            CString copy(other);
            Swap(copy);
        }
        return *this;
    }
    CString& operator=(CString&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    CString& operator=(const wchar_t* psz)
    {
        CString copy(psz);
        Swap(copy);
        return *this;
    }

    int GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    void Empty() { Free(); }
    operator const wchar_t*() const { return GetString(); }
    const wchar_t* GetString() const { return m_psz != nullptr ? m_psz : L""; }

    CString& operator+=(const wchar_t* psz) { return Append(psz, psz != nullptr ? lstrlenW(psz) : 0); }
    CString& operator+=(const CString& other) { return Append(other.m_psz, other.m_nLength); }
    CString& operator+=(wchar_t ch) { return Append(&ch, 1); }
    friend CString operator+(const CString& a, const CString& b)
    {
        CString result(a);
        result += b;
        return result;
    }
    bool operator==(const wchar_t* psz) const { return wcscmp(GetString(), psz != nullptr ? psz : L"") == 0; }
    bool operator!=(const wchar_t* psz) const { return !(*this == psz); }

    // Index of the first occurrence at or after nStart, or -1.
    int Find(wchar_t ch, int nStart = 0) const;
    int Find(const wchar_t* pszSub, int nStart = 0) const;

    // Loads string nID from the resource module; false (and an empty string)
    // when the module has no such string.
    bool LoadString(UINT nID);
    bool LoadString(HINSTANCE hInstance, UINT nID);

private:
    // Replaces the text with nLength characters from pch (which may not lie
    // inside this string). A failed allocation leaves the string empty.
    void Assign(const wchar_t* pch, int nLength);
    CString& Append(const wchar_t* pch, int nLength);
    void Free();
    void Swap(CString& other)
    {
        wchar_t* psz = m_psz;
        int length = m_nLength;
        m_psz = other.m_psz;
        m_nLength = other.m_nLength;
        other.m_psz = psz;
        other.m_nLength = length;
    }

    wchar_t* m_psz = nullptr;   // null while empty
    int m_nLength = 0;
};

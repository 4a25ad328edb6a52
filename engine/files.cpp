#include "engine/files.h"

#include <windows.h>
#include <ntsecapi.h>
#include <wchar.h>
#include <wctype.h>

bool PathExists(const wchar_t* path)
{
    // The attributes answer as a directory search for the exact name would
    // (our paths hold no wildcards), without opening a search.
    return path[0] != L'\0' && wcspbrk(path, L"*?") == nullptr &&
           GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const wchar_t* path)
{
    DWORD attributes = path[0] != L'\0' ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool HoldsInstallation(const wchar_t* dir)
{
    // Every element of the mark is what it seems: a folder or a file of its
    // own, never a link. A link would send the removal to whatever it names.
    wchar_t folder[MAX_PATH];
    wchar_t uninstaller[MAX_PATH];
    if (!Compose(folder, {dir, L"\\Uninstall"}) || !Compose(uninstaller, {folder, L"\\setup.exe"}) ||
        !PathExists(dir))
        return false;
    DWORD mark = GetFileAttributesW(uninstaller);
    return IsPlainFolder(GetFileAttributesW(dir)) && IsPlainFolder(GetFileAttributesW(folder)) &&
           mark != INVALID_FILE_ATTRIBUTES &&
           (mark & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

namespace {

// True when folder holds a file, a link or anything unreadable below it.
// Links are never followed: what they point to is not ours to judge.
bool HoldsAnything(const wchar_t* folder, int depth)
{
    if (depth > 32)
        return true;
    bool found = false;
    DWORD listed = ForEachEntry(folder, [&](const wchar_t* child, DWORD attributes) {
        found = child == nullptr || !IsPlainFolder(attributes) || HoldsAnything(child, depth + 1);
        return !found;
    });
    return found || (listed != ERROR_SUCCESS && listed != ERROR_FILE_NOT_FOUND);
}

}  // namespace

bool IsForeignFolder(const wchar_t* dir)
{
    if (!PathExists(dir))
        return false;
    // A link or junction is never followed, even to an installation of ours.
    return !IsPlainFolder(GetFileAttributesW(dir)) || (!HoldsInstallation(dir) && HoldsAnything(dir, 0));
}

void RandomHexDigits(wchar_t (&digits)[9])
{
    ULONG random = 0;
    if (!RtlGenRandom(&random, sizeof(random)))
        random = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int i = 7; i >= 0; --i, random >>= 4)
        digits[i] = L"0123456789abcdef"[random & 0xF];
    digits[8] = L'\0';
}

bool IsTaggedName(const wchar_t* name, const wchar_t* prefix, size_t count, const wchar_t* suffix)
{
    const size_t prefixLength = wcslen(prefix);
    const size_t suffixLength = wcslen(suffix);
    if (wcslen(name) != prefixLength + count + suffixLength || _wcsnicmp(name, prefix, prefixLength) != 0 ||
        _wcsicmp(name + prefixLength + count, suffix) != 0)
        return false;
    for (size_t i = prefixLength; i < prefixLength + count; ++i)
    {
        if (!iswxdigit(name[i]))
            return false;
    }
    return true;
}

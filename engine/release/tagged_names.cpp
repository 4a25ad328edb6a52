#include "engine/release/tagged_names.h"

#include <ntsecapi.h>
#include <wchar.h>
#include <wctype.h>

#include "config/compose.h"
#include "engine/filesystem/files.h"
#include "config/setup_config.h"
#include "engine/report/setup_log.h"

namespace {

const wchar_t* const kPrefixes[] = {L"~rm", L"~up", L"~ol"};

const wchar_t* PrefixOf(Tag tag)
{
    return kPrefixes[static_cast<int>(tag)];
}

// Tries fresh names of the tag beside path until make(candidate) succeeds or
// fails for another reason than the name being taken.
template <typename Make>
bool WithFreshName(const wchar_t* folder, Tag tag, wchar_t (&out)[MAX_PATH], Make make)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        wchar_t digits[9];
        RandomHexDigits(digits);
        if (!Compose(out, {folder, L"\\", PrefixOf(tag), digits}))
            break;
        if (make(out))
            return true;
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
        {
            out[0] = L'\0';
            SetLastError(error);
            return false;
        }
    }
    out[0] = L'\0';
    return false;
}

}  // namespace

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

bool IsTagged(const wchar_t* name, Tag tag)
{
    return IsTaggedName(name, PrefixOf(tag), 8, L"");
}

bool IsAnyTagged(const wchar_t* name)
{
    return IsTagged(name, Tag::Removal) || IsTagged(name, Tag::Staging) || IsTagged(name, Tag::Earlier);
}

bool CreateTaggedFolder(const wchar_t* parent, Tag tag, wchar_t (&out)[MAX_PATH])
{
    return WithFreshName(parent, tag, out, [](const wchar_t* candidate) {
        return CreateDirectoryW(candidate, nullptr) != FALSE;
    });
}

bool MoveToTaggedName(const wchar_t* from, Tag tag, wchar_t (&out)[MAX_PATH])
{
    wchar_t parent[MAX_PATH];
    if (!ParentOf(from, parent))
    {
        out[0] = L'\0';
        return false;
    }
    // Written through: the new name is on the disk before the next step.
    return WithFreshName(parent, tag, out, [&](const wchar_t* candidate) {
        return MoveFileExW(from, candidate, MOVEFILE_WRITE_THROUGH) != FALSE;
    });
}

void ExplainTaggedFolders()
{
    LogLine({L"Setup works in folders beside the install folder, each named for its part and eight random hex "
             L"digits: ~up is the new release being built, ~ol the earlier release (on a first install an empty "
             L"stand-in for it) kept until the new one is in place, ~rm a folder being removed. A run that ends "
             L"before its end leaves them to the next run, which finishes or undoes its work."});
}

bool LongFormIsAside(const wchar_t* installPath)
{
    wchar_t longPath[MAX_PATH];
    DWORD length = GetLongPathNameW(installPath, longPath, MAX_PATH);
    if (length == 0)
        return false;   // nothing of that name: the name itself is judged
    const wchar_t* name = wcsrchr(longPath, L'\\');
    // A long form that does not fit cannot be told from a moved-aside one.
    return length >= MAX_PATH || (name != nullptr && IsAnyTagged(name + 1));
}

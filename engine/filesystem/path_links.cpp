#include "engine/filesystem/path_links.h"

#include <wchar.h>

#include "config/compose.h"

namespace {

// Length of fullPath's root without its final backslash: "C:" or
// "\\server\share"; 0 when it has neither form.
size_t RootLength(const wchar_t* fullPath)
{
    if (((fullPath[0] >= L'A' && fullPath[0] <= L'Z') || (fullPath[0] >= L'a' && fullPath[0] <= L'z')) &&
        fullPath[1] == L':' && fullPath[2] == L'\\')
        return 2;
    if (fullPath[0] != L'\\' || fullPath[1] != L'\\' || fullPath[2] == L'?' || fullPath[2] == L'.')
        return 0;
    const wchar_t* share = wcschr(fullPath + 2, L'\\');
    const wchar_t* end = share != nullptr && share[1] != L'\\' ? wcschr(share + 1, L'\\') : nullptr;
    return end != nullptr && end > share + 1 ? static_cast<size_t>(end - fullPath) : 0;
}

using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// NT 5's kernel32 lacks it.
GetFinalPathFn FinalPathFunction()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr
               ? reinterpret_cast<GetFinalPathFn>(
                                 reinterpret_cast<void*>(GetProcAddress(kernel, "GetFinalPathNameByHandleW")))
               : nullptr;
}

}  // namespace

bool FullPathOf(const wchar_t* path, wchar_t (&out)[MAX_PATH])
{
    out[0] = L'\0';
    DWORD length = path != nullptr && path[0] != L'\0' ? GetFullPathNameW(path, MAX_PATH, out, nullptr) : 0;
    if (length == 0 || length >= MAX_PATH || RootLength(out) == 0)
    {
        out[0] = L'\0';
        return false;
    }
    return true;
}

bool LiesOnAnotherHost(const wchar_t* fullPath)
{
    if (fullPath[0] == L'\\' && fullPath[1] == L'\\')
        return true;
    const wchar_t root[] = {fullPath[0], L':', L'\\', L'\0'};
    return fullPath[0] != L'\0' && fullPath[1] == L':' && GetDriveTypeW(root) == DRIVE_REMOTE;
}

bool PathHasLink(const wchar_t* fullPath)
{
    wchar_t element[MAX_PATH];
    size_t root = RootLength(fullPath);
    if (root == 0 || !Compose(element, {fullPath}))
        return true;
    // Each element in turn, from the one below the root to the last.
    for (size_t at = root + 1; element[at - 1] != L'\0'; ++at)
    {
        if (element[at] != L'\\' && element[at] != L'\0')
            continue;
        wchar_t kept = element[at];
        element[at] = L'\0';
        DWORD attributes = GetFileAttributesW(element);
        element[at] = kept;
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return false;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return true;
        if (kept == L'\0')
            break;
    }
    return false;
}

bool HandleIsAt(HANDLE file, const wchar_t* fullPath)
{
    // While the file is open its folders cannot be renamed or replaced, so
    // what the elements are now is what the handle went through.
    if (PathHasLink(fullPath))
        return false;
    GetFinalPathFn finalPath = FinalPathFunction();
    if (finalPath == nullptr)
        return true;
    // The handle's path on its volume, links resolved, against the path's
    // long form below its root: a link anywhere on the way, the last
    // element included, makes them differ. The volume itself is left out:
    // a mapped or substituted drive names its volume otherwise.
    wchar_t longPath[MAX_PATH];
    wchar_t opened[MAX_PATH];
    DWORD length = GetLongPathNameW(fullPath, longPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    DWORD got = finalPath(file, opened, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    if (got == 0 || got >= MAX_PATH)
        got = finalPath(file, opened, MAX_PATH, FILE_NAME_OPENED | VOLUME_NAME_NONE);
    return got != 0 && got < MAX_PATH && RootLength(longPath) != 0 && SamePathText(opened, longPath + RootLength(longPath));
}

bool SamePathText(const wchar_t* a, const wchar_t* b)
{
    wchar_t upperA[MAX_PATH];
    wchar_t upperB[MAX_PATH];
    if (!Compose(upperA, {a}) || !Compose(upperB, {b}))
        return false;
    size_t length = wcslen(upperA);
    if (length != wcslen(upperB))
        return false;
    CharUpperBuffW(upperA, static_cast<DWORD>(length));
    CharUpperBuffW(upperB, static_cast<DWORD>(length));
    return wmemcmp(upperA, upperB, length) == 0;
}

const wchar_t* PathBelow(const wchar_t* path, const wchar_t* folder)
{
    size_t length = folder != nullptr ? wcslen(folder) : 0;
    wchar_t head[MAX_PATH];
    if (length == 0 || wcslen(path) <= length || path[length] != L'\\' || !Compose(head, {path}))
        return nullptr;
    head[length] = L'\0';
    return SamePathText(head, folder) ? path + length : nullptr;
}

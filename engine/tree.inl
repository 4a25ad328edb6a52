// The template part of engine/tree.h.
#pragma once

template <typename Visit>
bool ForEachFileBelow(const wchar_t* root, Visit visit, const wchar_t* folder, int depth)
{
    if (depth > kMaxTreeDepth)
        return false;
    const wchar_t* here = folder != nullptr ? folder : root;
    const size_t rootLength = wcslen(root);
    bool ok = true;
    DWORD listed = ForEachEntry(here, [&](const wchar_t* child, DWORD attributes) {
        if (child == nullptr)
            ok = false;
        else if (IsPlainFolder(attributes))
            ok = ForEachFileBelow(root, visit, child, depth + 1);
        else
            ok = visit(child, child + rootLength + 1, attributes);
        return ok;
    });
    return ok && (listed == ERROR_SUCCESS || listed == ERROR_FILE_NOT_FOUND);
}

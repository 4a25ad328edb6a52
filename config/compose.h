// Composition of paths, command lines and texts into fixed wide buffers.
//
// Every composed string of the program goes through Compose. It refuses a
// result that does not fit: a cut path names another file or folder, so the
// caller must skip its step rather than act on it.
#pragma once

#include <stddef.h>
#include <initializer_list>

// Joins the parts into dst (capacity in wide characters, terminator included);
// no part may lie inside dst.
// Returns false and leaves dst empty when the result would not fit or a part
// is null.
bool ComposeInto(wchar_t* dst, size_t capacity, std::initializer_list<const wchar_t*> parts);

template <size_t N>
inline bool Compose(wchar_t (&dst)[N], std::initializer_list<const wchar_t*> parts)
{
    return ComposeInto(dst, N, parts);
}

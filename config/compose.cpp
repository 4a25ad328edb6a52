#include "config/compose.h"

bool ComposeInto(wchar_t* dst, size_t capacity, std::initializer_list<const wchar_t*> parts)
{
    if (dst == nullptr || capacity == 0)
        return false;

    size_t length = 0;
    for (const wchar_t* part : parts)
    {
        if (part == nullptr)
        {
            dst[0] = L'\0';
            return false;
        }
        for (const wchar_t* p = part; *p != L'\0'; ++p)
        {
            if (length + 1 >= capacity)   // no room left for this character and the terminator
            {
                dst[0] = L'\0';
                return false;
            }
            dst[length++] = *p;
        }
    }
    dst[length] = L'\0';
    return true;
}

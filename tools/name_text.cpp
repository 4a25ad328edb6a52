#include "tools/name_text.h"

#include <stdio.h>
#include <wchar.h>

std::wstring Printable(std::wstring name)
{
    for (wchar_t& c : name)
    {
        if (c < 0x20)
            c = static_cast<wchar_t>(0x2400 + c);
        else if (c == 0x7F)
            c = 0x2421;
        else if (c >= 0x80 && c <= 0x9F)
            c = 0xFFFD;   // the C1 controls have no pictures
    }
    return name;
}

std::wstring ExplainNameFault(const wchar_t* name, NameFault fault)
{
    switch (fault)
    {
    case NameFault::Empty:
        return L"is empty";
    case NameFault::TrailingDotOrBlank:
        return L"ends in a dot or blank, which Windows drops";
    case NameFault::LeadingDots:
        return L"begins with two dots, which a command interpreter reads as a step to the parent folder";
    case NameFault::ControlCharacter:
    case NameFault::PathCharacter:
        for (const wchar_t* at = name; *at != L'\0'; ++at)
        {
            if (*at < 0x20)
            {
                wchar_t code[8];
                swprintf(code, 8, L"%04X", static_cast<unsigned>(*at));
                return L"holds a control character (U+" + std::wstring(code) + L" at character " +
                       std::to_wstring(at - name + 1) + L")";
            }
            if (wcschr(L"\\/:*?\"<>|", *at) != nullptr)
                return L"holds one of \\ / : * ? \" < > | ('" + std::wstring(1, *at) + L"' at character " +
                       std::to_wstring(at - name + 1) + L"), which Windows reads as part of a path or refuses";
        }
        break;
    case NameFault::DeviceName:
        return L"is a device name on Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 and the like, with any "
               L"extension)";
    case NameFault::None:
        break;
    }
    return L"is not a plain name";
}

#include "tools/stored_names.h"

#include <windows.h>

#include <map>

#include "config/setup_config.h"
#include "tools/name_text.h"

namespace {

// name decoded as UTF-8; false when it is not UTF-8, with shown then holding
// it with a replacement character for each byte that is not.
bool Decode(const std::string& name, std::wstring& shown)
{
    shown.clear();
    if (name.empty())
        return true;
    for (DWORD flags : {static_cast<DWORD>(MB_ERR_INVALID_CHARS), 0ul})
    {
        int length = MultiByteToWideChar(CP_UTF8, flags, name.data(), static_cast<int>(name.size()), nullptr, 0);
        if (length <= 0)
            continue;
        shown.resize(length);
        MultiByteToWideChar(CP_UTF8, flags, name.data(), static_cast<int>(name.size()), &shown[0], length);
        return flags != 0;
    }
    return false;
}

std::wstring Upper(std::wstring name)
{
    if (!name.empty())
        CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

}  // namespace

std::vector<std::wstring> CheckStoredNames(const std::string& list)
{
    std::vector<std::wstring> problems;
    std::map<std::wstring, std::wstring> byUpperCase;
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find('\0', start);
        if (end == std::string::npos)
            end = list.size();
        std::wstring name;
        bool utf8 = Decode(list.substr(start, end - start), name);
        start = end + 1;
        const std::wstring quoted = L"the name \"" + Printable(name) + L"\" ";
        if (!utf8)
        {
            problems.push_back(quoted + L"is not UTF-8, which the zip's names cannot carry");
            continue;
        }
        // Each folder is a name of the list too: the last element is the
        // one this name adds.
        size_t slash = name.rfind(L'/');
        std::wstring element = slash == std::wstring::npos ? name : name.substr(slash + 1);
        NameFault fault = FindNameFault(element.c_str());
        if (fault != NameFault::None)
        {
            problems.push_back(quoted + ExplainNameFault(element.c_str(), fault));
            continue;
        }
        // Windows compares names without regard to letter case: one of two
        // such names would overwrite the other, or merge with it.
        auto twin = byUpperCase.emplace(Upper(name), name);
        if (!twin.second)
        {
            problems.push_back(quoted + L"and \"" + Printable(twin.first->second) +
                               L"\" differ only in letter case: on Windows they are one");
        }
    }
    return problems;
}

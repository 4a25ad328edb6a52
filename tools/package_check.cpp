// Checks a package folder by the program's own rules, for the release
// command: every required file of the source layout, for the layout of
// NT 5.x and that of NT 6.x, and a setup.ini that the program accepts.
// usage: package_check.exe <package folder>
// Prints one line per problem (UTF-8) and exits 0 when there is none, 1 when
// there is one, 2 when it cannot check.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "config/compose.h"
#include "config/process_flags.h"
#include "config/setup_config.h"
#include "engine/package_check.h"

namespace {

void PrintLine(const wchar_t* text)
{
    char bytes[4 * 1024];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof(bytes), nullptr, nullptr);
    if (length > 0)
        printf("%s\n", bytes);
}

// The problem in words, with what it concerns; note names the layout when
// only one of them has the problem.
bool Describe(const PackageCheck& check, const wchar_t* note, wchar_t (&text)[1024])
{
    switch (check.problem)
    {
    case PackageProblem::UnsafeSetting:
        return Compose(text, {L"setup.ini: the value of ", check.detail, L" is not one setup.exe accepts"});
    case PackageProblem::MissingFile:
        return Compose(text, {L"missing required file ", check.detail, note});
    case PackageProblem::ForeignFolder:
        return Compose(text, {L"the install folder ", check.detail, L" holds another program's files"});
    case PackageProblem::CopyFailed:
        return Compose(text, {L"the package's files could not be read", note});
    case PackageProblem::None:
        break;
    }
    return false;
}

bool SameProblem(const PackageCheck& a, const PackageCheck& b)
{
    return a.problem == b.problem && wcscmp(a.detail, b.detail) == 0;
}

void Report(const PackageCheck& check, const wchar_t* note)
{
    wchar_t text[1024];
    if (!Describe(check, note, text))
        Compose(text, {L"the package is not usable", note});
    PrintLine(text);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t folder[MAX_PATH];
    if (argc != 2 || argv[1][0] == L'\0')
    {
        PrintLine(L"usage: package_check.exe <package folder>");
        return 2;
    }
    size_t length = wcslen(argv[1]);
    bool endsWithSeparator = argv[1][length - 1] == L'\\';
    if (!Compose(folder, {argv[1], endsWithSeparator ? L"" : L"\\"}))
    {
        PrintLine(L"the package folder's path is too long");
        return 2;
    }

    SetupConfig config;
    ReadSetupConfig(folder, config);

    // The layout of NT 6.x is that of NT 5.x and the service tool: a problem
    // of both is told once.
    PackageCheck nt5 = {};
    PackageCheck nt6 = {};
    bool nt5Usable = CheckPackage(folder, config, false, nt5);
    bool nt6Usable = CheckPackage(folder, config, true, nt6);
    bool same = !nt5Usable && !nt6Usable && SameProblem(nt5, nt6);
    if (!nt5Usable)
        Report(nt5, same ? L"" : L" (for Windows NT 5.x)");
    if (!nt6Usable && !same)
        Report(nt6, L" (for Windows NT 6.x)");
    return nt5Usable && nt6Usable ? 0 : 1;
}

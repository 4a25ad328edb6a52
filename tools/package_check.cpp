// Checks a package folder by the program's own rules, for the release
// command: every required file of the source layout, for the layout of
// NT 5.x and that of NT 6.x, and a setup.ini that the program accepts.
// usage: package_check.exe [--names LIST] [--program-to FILE] <package folder>
//   --names LIST       also check the names the release stores (see
//                      tools/stored_names.h) by setup's own plain-name rule
//   --program-to FILE  write the application's file name, as setup reads it
//                      from setup.ini, to FILE (UTF-8), for signing it
// Prints one line per problem, every one the package has (UTF-8), and exits 0
// when there is none, 1 when there is one, 2 when it cannot check.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/compose.h"
#include "config/setup_config.h"
#include "engine/filesystem/files.h"
#include "engine/release/layout.h"
#include "engine/release/install_check.h"
#include "tools/ini_check.h"
#include "tools/stored_names.h"

namespace {

void PrintLine(const wchar_t* text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return;
    std::string bytes(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], length, nullptr, nullptr);
    printf("%s\n", bytes.c_str());
}

// The problem in words, with what it concerns; note names the layout when
// only one of them has the problem.
bool Describe(const SetupOutcome& check, const wchar_t* note, wchar_t (&text)[1024])
{
    switch (check.reason)
    {
    case FailureReason::UnsafeSetting:
        return Compose(text, {L"setup.ini: the value of ", check.detail, L" is not one setup.exe accepts"});
    case FailureReason::MissingFile:
        return Compose(text, {L"missing required file ", check.detail, note});
    case FailureReason::ForeignFolder:
        return Compose(text, {L"the install folder ", check.detail, L" holds another program's files"});
    case FailureReason::CopyFailed:
        return Compose(text, {L"the package's files could not be read", note});
    case FailureReason::NotEnoughSpace:
    case FailureReason::FolderInUse:
    case FailureReason::ServiceFailed:   // an install's own problems, never the package's
    case FailureReason::AppStillRunning:
    case FailureReason::NothingInstalled:
    case FailureReason::NotRegistered:
    case FailureReason::DamagedPackage:   // the record is written after this check, from these files
    case FailureReason::None:
        break;
    }
    return false;
}

bool SameProblem(const SetupOutcome& a, const SetupOutcome& b)
{
    return a.reason == b.reason && wcscmp(a.detail, b.detail) == 0;
}

// The whole of a file; false when it cannot be read.
bool ReadWholeFile(const wchar_t* path, std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    char buffer[64 * 1024];
    DWORD count = 0;
    bool read = true;
    while ((read = ReadFile(file, buffer, sizeof(buffer), &count, nullptr) != FALSE) && count > 0)
        bytes.append(buffer, count);
    CloseHandle(file);
    return read;
}

bool WriteUtf8File(const wchar_t* path, const wchar_t* text)
{
    char bytes[4 * MAX_PATH];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof(bytes), nullptr, nullptr);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (length <= 0 || file == INVALID_HANDLE_VALUE)
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return false;
    }
    DWORD written = 0;
    bool complete = WriteFile(file, bytes, length - 1, &written, nullptr) && written == static_cast<DWORD>(length - 1);
    return CloseHandle(file) && complete;
}

void Report(const SetupOutcome& check, const wchar_t* note)
{
    wchar_t text[1024];
    if (!Describe(check, note, text))
        Compose(text, {L"the package is not usable", note});
    PrintLine(text);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* namesList = nullptr;
    const wchar_t* programFile = nullptr;
    int next = 1;
    for (; next + 1 < argc; next += 2)
    {
        if (wcscmp(argv[next], L"--names") == 0)
            namesList = argv[next + 1];
        else if (wcscmp(argv[next], L"--program-to") == 0)
            programFile = argv[next + 1];
        else
            break;
    }
    wchar_t folder[MAX_PATH];
    if (next + 1 != argc || argv[next][0] == L'\0')
    {
        PrintLine(L"usage: package_check.exe [--names LIST] [--program-to FILE] <package folder>");
        return 2;
    }
    size_t length = wcslen(argv[next]);
    bool endsWithSeparator = argv[next][length - 1] == L'\\';
    if (!Compose(folder, {argv[next], endsWithSeparator ? L"" : L"\\"}))
    {
        PrintLine(L"the package folder's path is too long");
        return 2;
    }

    bool namesUsable = true;
    if (namesList != nullptr)
    {
        std::string list;
        if (!ReadWholeFile(namesList, list))
        {
            PrintLine(L"the list of names cannot be read");
            return 2;
        }
        for (const std::wstring& problem : CheckStoredNames(list))
        {
            PrintLine(problem.c_str());
            namesUsable = false;
        }
    }

    // The install folder only tells here whether its name is safe: every
    // Program Files folder is checked below.
    SetupConfig config;
    ReadSetupConfig(folder, false, config);
    if (programFile != nullptr && !WriteUtf8File(programFile, config.APPFileName))
    {
        PrintLine(L"the application's file name cannot be written");
        return 2;
    }

    // Every problem of the package in one run: setup.ini as a whole, then
    // every required file of either layout.
    wchar_t ini[MAX_PATH];
    if (!Compose(ini, {folder, L"setup.ini"}))
    {
        PrintLine(L"the package folder's path is too long");
        return 2;
    }
    bool usable = namesUsable;
    std::vector<std::wstring> problems = CheckSetupIni(ini, config);
    for (const std::wstring& problem : problems)
        PrintLine(problem.c_str());
    usable &= problems.empty();
    {
        // A program file setup.exe refuses is named above: the rest of the
        // layout is still checked, with a stand-in name for it.
        const wchar_t* program = config.APPFileName[0] != L'\0' ? config.APPFileName : L"stand-in.exe";
        const bool skipProgram = config.APPFileName[0] == L'\0';
        // The NT 6.x layout is the NT 5.x one and the service tool.
        std::vector<std::wstring> nt5Sources;
        ForEachLayoutFile(program, false, [&](const LayoutFile& file) {
            nt5Sources.emplace_back(file.source);
            return true;
        });
        ForEachLayoutFile(program, true, [&](const LayoutFile& file) {
            if (file.optional || (skipProgram && wcscmp(file.target, program) == 0))
                return true;
            wchar_t path[MAX_PATH];
            if (!(Compose(path, {folder, file.source}) && PathExists(path) && !FolderExists(path)))
            {
                const bool nt6Only =
                    std::find(nt5Sources.begin(), nt5Sources.end(), file.source) == nt5Sources.end();
                wchar_t text[1024];
                Compose(text, {L"missing required file ", file.source, nt6Only ? L" (for Windows NT 6.x)" : L""});
                PrintLine(text);
                usable = false;
            }
            return true;
        });
    }
    if (!usable)
        return 1;

    // Whatever else setup's own check refuses (no more than one of each
    // layout: the rules above name everything they know).
    SetupOutcome nt5 = {};
    SetupOutcome nt6 = {};
    bool nt5Usable = CheckPackage(folder, config, false, nt5);
    bool nt6Usable = CheckPackage(folder, config, true, nt6);
    bool same = !nt5Usable && !nt6Usable && SameProblem(nt5, nt6);
    if (!nt5Usable)
        Report(nt5, same ? L"" : L" (for Windows NT 5.x)");
    if (!nt6Usable && !same)
        Report(nt6, L" (for Windows NT 6.x)");
    return nt5Usable && nt6Usable ? 0 : 1;
}

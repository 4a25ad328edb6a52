// The Windows side of scripts/bench.sh. Starts the contenders, times them
// with the performance counter, reads their peak memory, checks after every
// run that each left the outcome it must, and appends one JSON line per
// measurement to the output file. Every figure runs its contenders in turn
// (A, B, C, A, B, C...), a warm-up round first, from a machine put back to
// "never installed" before each run.
//
// usage: bench_driver.exe [options] FIGURE...
// figures:
//   install      silent install wall time: ours, the peer, the floor, and the
//                second floor (the floor with the registry values and shortcuts)
//   memory       peak working set of the same runs (polled, not timed)
//   upgrade      silent install of the later release over the earlier one,
//                each contender over its own install; for ours also the
//                peak working set and the peak extra disk space (not timed)
//   steps        where our install's time goes (install_steps.exe)
//   uninstall    our whole uninstall with the stand-in uninstaller, from its
//                start until the install folder is gone
//   uninstall_wizard  the same with the uninstall wizard of the setup copy,
//                from the press of Remove until the install folder is gone
//   firstwindow  process start to the first painted window of each installer,
//                repeated until its ratio is steady; with --ours-window-clock
//                also where our start-up's time goes (window_clock.h)
//   region       building the window region from bitmap 130
//   startup      start and end of ours when it stops at once (its instance
//                guard is taken) and of the floor given no arguments: what
//                loading and initialising each program's imports costs
//   noop         start and end of a program that does nothing: the platform's
//                cost of one process, which every contender pays
// options: --out FILE --rounds N --warmup N --dir INSTALL_DIR --source PKG_DIR
//   --ours CMD --peer CMD --ours-window CMD --peer-window CMD (command lines)
//   --upgrade-source PKG_DIR --ours-upgrade CMD --peer-upgrade CMD (the later release)
//   --floor EXE --floor-registered EXE --steps EXE (given the payload folder and
//   the rest by the driver)
//   --uninstaller EXE --module EXE --reps N --shot-dir DIR
//   --windows-version winxp|win7  (given to every contender through AppDefaults)
//   --instance-mutex NAME  (our single-instance guard, for the startup figure)
//   --window-rounds N  (the most measured rounds of firstwindow)
//   --ours-window-clock CMD  (the clocked wizard: setup_window_clock.exe as setup.exe)
// Exit code 0 when every run did what it must, 1 when one did not.
#include <windows.h>
#include <psapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench/driver/bench_output.h"
#include "bench/driver/peak_watch.h"
#include "bench/driver/region_figure.h"
#include "bench/driver/window_clock.h"
#include "engine/release/payload_lists.h"
#include "tests/support/windows_side.h"

namespace {

struct Options
{
    std::wstring out, dir, source, upgradeSource, oursUpgrade, peerUpgrade, ours, peer, floor, floorRegistered, oursWindow, peerWindow, steps, uninstaller, module,
        shotDir, windowsVersion, instanceMutex, oursWindowClock;
    int rounds = 5;
    int warmup = 1;
    int reps = 50;
    int windowRounds = 0;   // the most rounds of the first window, to make its ratio steady
    DWORD timeoutMs = 120000;
    std::vector<std::wstring> figures;
};

// The machine under test: where the installation goes and what names it uses.
struct Target
{
    std::wstring dir;      // install folder, no final backslash
    std::wstring source;   // payload folder, with its final backslash
    std::wstring appExe;
    std::wstring appName;
    std::wstring folderName;
    std::wstring version;  // the package's release
    std::wstring regBase;  // ...\CurrentVersion\ in the view a 32-bit program writes
    std::wstring Desktop() const { return SpecialFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\" + appName + L".lnk"; }
    std::wstring Group() const { return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + L"\\" + appName; }
    std::wstring UninstallKey() const { return regBase + L"Uninstall\\" + folderName; }
    // The payload folder as a quoted argument can take it: a final
    // backslash before the closing quote would escape the quote.
    std::wstring SourceArgument() const { return source.substr(0, source.size() - 1); }
};

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

bool g_failed = false;

void Fail(const BenchOutput& out, const std::string& figure, const std::wstring& what)
{
    g_failed = true;
    out.Line(Json().Str("figure", figure).Str("error", what));
    fwprintf(stderr, L"bench_driver: %hs: %ls\n", figure.c_str(), what.c_str());
}

// What our runs make beside the install folder for a while: a release being
// built ("~up"), the earlier one kept until the new one is in place ("~ol"),
// a folder moved aside to be removed ("~rm").
std::vector<std::wstring> TaggedLeftovers(const std::wstring& installDir)
{
    std::vector<std::wstring> found;
    const std::wstring parent = installDir.substr(0, installDir.rfind(L'\\'));
    for (const std::wstring& name : ListFolder(parent))
    {
        for (const wchar_t* tag : {L"~up", L"~ol", L"~rm"})
        {
            if (name.compare(0, 3, tag) == 0)
                found.push_back(parent + L"\\" + name);
        }
    }
    return found;
}

// Back to a machine on which nothing was ever installed.
void Reset(const Target& t)
{
    EndProcesses(t.appExe.c_str());
    RemoveTree(t.dir);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, t.UninstallKey().c_str(), KEY_WOW64_64KEY, 0);
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (t.regBase + L"Run").c_str(), 0, KEY_WRITE | KEY_WOW64_64KEY, &run) == 0)
    {
        RegDeleteValueW(run, t.appName.c_str());
        RegCloseKey(run);
    }
    DeleteFileW(t.Desktop().c_str());
    RemoveTree(t.Group());
    for (const std::wstring& name : TaggedLeftovers(t.dir))
    {
        RemoveTree(name);
        DeleteFileW(name.c_str());
    }
}

// ---------------------------------------------------------------- outcome

uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Every file below folder, as path relative to root -> hash of its bytes.
void HashTree(const std::wstring& root, const std::wstring& relative, std::map<std::wstring, uint64_t>& files)
{
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    for (const std::wstring& name : ListFolder(folder))
    {
        const std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
        const std::wstring path = root + L"\\" + rel;
        if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
        {
            files[rel + L"\\"] = 0;   // folders count too, empty or not
            HashTree(root, rel, files);
        }
        else
        {
            std::string bytes;
            files[rel] = ReadBytes(path, bytes) ? Fnv1a(bytes) : 0;
        }
    }
}

// What an install left on the machine: its files, its registry values, its shortcuts.
struct Outcome
{
    std::map<std::wstring, uint64_t> files;
    std::map<std::wstring, std::wstring> entries;   // registry values and shortcuts, by a readable name
};

Outcome ReadOutcome(const Target& t)
{
    Outcome o;
    HashTree(t.dir, L"", o.files);
    for (const std::wstring& name : RegValueNames(HKEY_LOCAL_MACHINE, t.UninstallKey(), KEY_WOW64_64KEY))
    {
        std::wstring data;
        DWORD number = 0;
        // Each contender counts the size its own way (rounding): only its presence compares.
        if (name == L"EstimatedSize")
            data = L"(a size)";
        else if (!ReadRegString(HKEY_LOCAL_MACHINE, t.UninstallKey(), name, data, KEY_WOW64_64KEY) &&
                 ReadRegDword(HKEY_LOCAL_MACHINE, t.UninstallKey(), name, number, KEY_WOW64_64KEY))
            data = L"DWORD " + std::to_wstring(number);
        o.entries[L"Uninstall key: " + name] = data;
    }
    std::wstring run;
    if (ReadRegString(HKEY_LOCAL_MACHINE, t.regBase + L"Run", t.appName, run, KEY_WOW64_64KEY))
        o.entries[L"Run value"] = run;
    auto link = [&](const std::wstring& label, const std::wstring& path) {
        std::wstring target, args;
        if (ReadShortcut(path, target, args))
            o.entries[label] = target + L" | " + args;
    };
    link(L"desktop shortcut", t.Desktop());
    for (const std::wstring& name : ListFolder(t.Group()))
        link(L"group: " + name, t.Group() + L"\\" + name);
    return o;
}

// The installed layout: every target file with the source file it comes from.
std::map<std::wstring, uint64_t> ExpectedFiles(const Target& t)
{
    std::vector<std::pair<std::wstring, std::wstring>> layout = {
        {t.appExe, L"Application\\" + t.appExe},
        {L"mingwm10.dll", L"Application\\mingwm10.dll"},
        {L"setup.ini", L"setup.ini"},
        {L"Uninstall\\setup.exe", L"setup.exe"},
        {L"Uninstall\\setup.ini", L"setup.ini"},
    };
    for (const wchar_t* name : TranslationFiles)
        layout.push_back({std::wstring(L"Translations\\") + name, std::wstring(L"Application\\Translations\\") + name});
    for (const wchar_t* name : SetupLibraries)
        layout.push_back({std::wstring(L"Uninstall\\") + name, name});
    for (const wchar_t* name : ImageFiles)
        layout.push_back({name, std::wstring(L"Application\\") + name});

    std::map<std::wstring, uint64_t> files = {{L"Images\\", 0}, {L"Translations\\", 0}, {L"Uninstall\\", 0}};
    for (const auto& entry : layout)
    {
        std::string bytes;
        files[entry.first] = ReadBytes(t.source + entry.second, bytes) ? Fnv1a(bytes) : 0;
    }
    return files;
}

// The first difference between what was found and what must be, or "".
template <typename Map>
std::wstring FirstDifference(const Map& found, const Map& expected)
{
    for (const auto& e : expected)
    {
        auto f = found.find(e.first);
        if (f == found.end())
            return L"missing " + e.first;
        if (!(f->second == e.second))
            return L"differs: " + e.first;
    }
    for (const auto& f : found)
    {
        if (expected.find(f.first) == expected.end())
            return L"unexpected " + f.first;
    }
    return L"";
}

// ---------------------------------------------------------------- processes

struct Run
{
    bool started = false;
    bool ended = false;
    DWORD exitCode = 0;
    double ms = 0;
    double peakKb = 0;   // only when polled
    double hostStart = 0, hostEnd = 0;   // HostSeconds() at its start and end
};

// The process's peak working set so far, in KB (0 when it cannot be read).
double PeakWorkingSetKb(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    return GetProcessMemoryInfo(process, &counters, sizeof(counters)) ? counters.PeakWorkingSetSize / 1024.0 : 0;
}

// Starts commandLine and waits for its end; wall time from just before
// CreateProcessW to the end of the wait. With pollMemory the process's peak
// working set is read every millisecond while it runs: Wine reports no
// counters for a process that has ended.
Run RunProcess(const std::wstring& commandLine, DWORD timeoutMs, bool pollMemory = false)
{
    Run r;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine;
    Stopwatch clock;
    r.hostStart = HostSeconds();
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return r;
    r.started = true;
    DWORD wait;
    if (pollMemory)
    {
        Stopwatch limit;
        while ((wait = WaitForSingleObject(process.hProcess, 1)) == WAIT_TIMEOUT && limit.Elapsed() < timeoutMs)
            r.peakKb = std::max(r.peakKb, PeakWorkingSetKb(process.hProcess));
    }
    else
    {
        wait = WaitForSingleObject(process.hProcess, timeoutMs);
    }
    r.ms = clock.Elapsed();
    r.hostEnd = HostSeconds();
    r.ended = wait == WAIT_OBJECT_0;
    if (r.ended)
        GetExitCodeProcess(process.hProcess, &r.exitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return r;
}

std::wstring ExeName(const std::wstring& commandLine)
{
    std::wstring program = commandLine[0] == L'"' ? commandLine.substr(1, commandLine.find(L'"', 1) - 1)
                                                  : commandLine.substr(0, commandLine.find(L' '));
    return program.substr(program.rfind(L'\\') + 1);
}

// Wine reports to each program the Windows version its AppDefaults key names.
void SetReportedVersion(const std::wstring& exeName, const std::wstring& version)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\Wine\\AppDefaults\\" + exeName).c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

struct Contender
{
    const char* name;
    std::wstring command;
    bool installs;   // registry values and shortcuts as well as files
};

// ---------------------------------------------------------------- figures

// The check after every run that installs a release: it completed, the
// install folder holds that release's layout byte for byte, and every
// contender that registers leaves the same registry values and shortcuts as
// the first one checked (ours).
class OutcomeCheck
{
public:
    explicit OutcomeCheck(const Target& release) : m_release(release), m_expectedFiles(ExpectedFiles(release)) {}

    // The first fault found, or "".
    std::wstring Problem(const Contender& c, const Run& r)
    {
        if (!r.started || !r.ended || r.exitCode != 0)
            return L"did not complete (exit code " + std::to_wstring(r.exitCode) + L")";
        Outcome o = ReadOutcome(m_release);
        std::wstring problem = FirstDifference(o.files, m_expectedFiles);
        if (!problem.empty())
            return L"files: " + problem;
        if (!c.installs)
            return L"";
        if (!m_haveReference)
        {
            m_reference = o.entries;
            m_haveReference = true;
            // A reference that misses an entry, or names another release,
            // would let both contenders get it wrong.
            if (o.entries.size() != 15)
                return L"expected 11 uninstall values, the Run value and 3 shortcuts, found " +
                       std::to_wstring(o.entries.size());
            if (o.entries[L"Uninstall key: DisplayVersion"] != m_release.version)
                return L"the Programs list names version " + o.entries[L"Uninstall key: DisplayVersion"] +
                       L", not " + m_release.version;
            return L"";
        }
        problem = FirstDifference(o.entries, m_reference);
        return problem.empty() ? L"" : L"registry or shortcuts: " + problem;
    }

private:
    const Target& m_release;
    const std::map<std::wstring, uint64_t> m_expectedFiles;
    std::map<std::wstring, std::wstring> m_reference;
    bool m_haveReference = false;
};

// install and memory: each contender's silent install from a clean machine,
// checked against the layout; ours and the peer must also agree on every
// registry value and shortcut.
void InstallFigure(const Options& opt, const Target& t, const BenchOutput& out, bool memory)
{
    const char* figure = memory ? "memory" : "install";
    auto floorCommand = [&](const std::wstring& program) {
        return program.empty() ? L"" : Quoted(program) + L" " + Quoted(t.SourceArgument()) + L" " + Quoted(t.dir) +
                                            L" " + t.appExe;
    };
    // The second floor leaves the same values and shortcuts as ours and the peer.
    const std::vector<Contender> contenders = {{"ours", opt.ours, true},
                                               {"peer", opt.peer, true},
                                               {"floor", floorCommand(opt.floor), false},
                                               {"floor_registered", floorCommand(opt.floorRegistered), true}};
    OutcomeCheck check(t);
    for (int round = 0; round < opt.warmup + opt.rounds; ++round)
    {
        for (const Contender& c : contenders)
        {
            if (c.command.empty())
                continue;
            Reset(t);
            Run r = RunProcess(c.command, opt.timeoutMs, memory);
            const std::wstring problem = check.Problem(c, r);
            Json record;
            record.Str("figure", figure).Str("contender", c.name).Num("round", round).Bool("warmup",
                                                                                          round < opt.warmup);
            if (memory)
                record.Num("peak_kb", r.peakKb);
            else
                record.Num("ms", r.ms).Num("host_start", r.hostStart).Num("host_end", r.hostEnd);
            record.Num("exit", r.exitCode).Bool("ok", problem.empty());
            out.Line(record);
            if (!problem.empty())
                Fail(out, figure, std::wstring(c.name, c.name + strlen(c.name)) + L": " + problem);
        }
    }
    Reset(t);
}

// The bytes of every file below folder.
ULONGLONG TreeBytes(const std::wstring& folder)
{
    ULONGLONG total = 0;
    for (const std::wstring& name : ListFolder(folder))
    {
        const std::wstring path = folder + L"\\" + name;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += TreeBytes(path);
        else
            total += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return total;
}

// A file of bytes bytes (and its folder), as an application's database.
bool WriteDataFile(const std::wstring& folder, const std::wstring& path, ULONGLONG bytes)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    static char chunk[1 << 20];
    bool written = true;
    for (ULONGLONG left = bytes; left > 0 && written;)
    {
        DWORD size = static_cast<DWORD>(left < sizeof(chunk) ? left : sizeof(chunk));
        DWORD done = 0;
        written = WriteFile(file, chunk, size, &done, nullptr) && done == size;
        left -= size;
    }
    CloseHandle(file);
    return written;
}

ULONGLONG FileBytes(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// upgrade: the later release over the earlier one. Each round and contender
// starts from a clean machine, installs the earlier release with that
// contender (not timed), then times its silent install of the later one and
// checks that the install folder holds the later release byte for byte and
// that nothing of the upgrade is left beside it. Then ours once more, not
// timed, with its peak working set polled and the volume's free space
// sampled: our upgrade builds the new release beside the installed one; and
// once more with its log (upgrade_steps), to tell where its time goes.
//
// upgrade_data: the same with 100 MB of the application's data in the
// install folder (Data\\array.db, written after the earlier release was
// installed), which the upgrade must keep: ours moves it, the peer's
// overwrite leaves it where it is. Only the timed runs.
void UpgradeFigure(const Options& opt, const Target& earlier, const Target& later, const BenchOutput& out,
                   ULONGLONG dataBytes = 0)
{
    const char* figure = dataBytes != 0 ? "upgrade_data" : "upgrade";
    struct Pair
    {
        Contender first, upgrade;
    };
    const Pair contenders[] = {{{"ours", opt.ours, true}, {"ours", opt.oursUpgrade, true}},
                               {{"peer", opt.peer, true}, {"peer", opt.peerUpgrade, true}}};
    if (later.source.empty() || later.version == earlier.version)
    {
        Fail(out, figure, L"no later release to upgrade to (--upgrade-source)");
        return;
    }
    auto installEarlier = [&](const Contender& c) {
        Reset(earlier);
        Run r = RunProcess(c.command, opt.timeoutMs);
        if (r.ended && r.exitCode == 0)
            return true;
        Fail(out, figure, std::wstring(c.name, c.name + strlen(c.name)) +
                                 L": the earlier release did not install (exit code " + std::to_wstring(r.exitCode) +
                                 L")");
        return false;
    };
    OutcomeCheck check(later);
    auto checkUpgrade = [&](const Contender& c, const Run& r, Json& record) {
        std::wstring problem = check.Problem(c, r);
        const std::vector<std::wstring> left = TaggedLeftovers(later.dir);
        if (problem.empty() && !left.empty())
            problem = L"left beside the install folder: " + left.front();
        record.Num("exit", r.exitCode).Bool("ok", problem.empty());
        out.Line(record);
        if (!problem.empty())
            Fail(out, figure, std::wstring(c.name, c.name + strlen(c.name)) + L": " + problem);
    };
    for (int round = 0; round < opt.warmup + opt.rounds; ++round)
    {
        const bool warmup = round < opt.warmup;
        for (const Pair& c : contenders)
        {
            if (c.upgrade.command.empty() || !installEarlier(c.first))
                continue;
            const std::wstring data = earlier.dir + L"\\Data\\array.db";
            if (dataBytes != 0 && !WriteDataFile(earlier.dir + L"\\Data", data, dataBytes))
            {
                Fail(out, figure, L"the application's data could not be written");
                continue;
            }
            Run r = RunProcess(c.upgrade.command, opt.timeoutMs);
            Json record;
            record.Str("figure", figure).Str("contender", c.upgrade.name).Num("round", round).Bool("warmup", warmup)
                .Num("ms", r.ms).Num("host_start", r.hostStart).Num("host_end", r.hostEnd);
            // The data must be there; then it goes, and the release is
            // checked as in the plain figure.
            if (dataBytes != 0 && FileBytes(data) != dataBytes)
                Fail(out, figure, std::wstring(c.upgrade.name, c.upgrade.name + strlen(c.upgrade.name)) +
                                      L": the application's data is gone");
            if (dataBytes != 0)
                RemoveTree(earlier.dir + L"\\Data");
            checkUpgrade(c.upgrade, r, record);
        }
        if (dataBytes != 0)
            continue;
        const Pair& ours = contenders[0];
        if (ours.upgrade.command.empty() || !installEarlier(ours.first))
            continue;
        const ULONGLONG earlierBytes = TreeBytes(earlier.dir);
        // The volume's use counts what the run puts anywhere, and what any
        // other program writes meanwhile; the bytes in the Program Files
        // folder count only what lies beside the install folder.
        const std::wstring programFiles = earlier.dir.substr(0, earlier.dir.rfind(L'\\'));
        PeakWatch volume([&](ULONGLONG& used) { return VolumeUse(programFiles, used); });
        PeakWatch folder([&](ULONGLONG& used) {
            used = TreeBytes(programFiles);
            return true;
        });
        Run r = RunProcess(ours.upgrade.command, opt.timeoutMs, true);
        volume.Stop();
        folder.Stop();
        Json record;
        record.Str("figure", "upgrade_cost").Str("contender", "ours").Num("round", round).Bool("warmup", warmup)
            .Num("peak_kb", r.peakKb);
        if (volume.Valid())
            record.Num("disk_peak_kb", volume.PeakKb()).Num("disk_lasting_kb", volume.LastingKb())
                .Num("disk_samples", volume.Samples());
        record.Num("folder_peak_kb", folder.PeakKb()).Num("folder_lasting_kb", folder.LastingKb())
            .Num("folder_samples", folder.Samples());
        record.Num("earlier_kb", earlierBytes / 1024.0).Num("release_kb", TreeBytes(later.dir) / 1024.0);
        checkUpgrade(ours.upgrade, r, record);
        if (!volume.Valid())
            Fail(out, figure, L"the volume's free space could not be read");

        // And once more with its log, beside the raw measurements, which the
        // report splits into the upgrade's steps by the lines' time stamps.
        if (!installEarlier(ours.first))
            continue;
        const std::wstring log = opt.out + L".upgrade_steps_" + std::to_wstring(round) + L".log";
        DeleteFileW(log.c_str());
        Run logged = RunProcess(ours.upgrade.command + L" \"log=" + log + L"\"", opt.timeoutMs);
        Json steps;
        steps.Str("figure", "upgrade_steps").Str("contender", "ours").Num("round", round).Bool("warmup", warmup)
            .Num("ms", logged.ms).Str("log", "upgrade_steps_" + std::to_string(round) + ".log");
        checkUpgrade(ours.upgrade, logged, steps);
    }
    Reset(later);
}

// steps: our install sequence step by step, in its own process.
void StepsFigure(const Options& opt, const Target& t, const BenchOutput& out)
{
    for (int round = 0; round < opt.warmup + opt.rounds; ++round)
    {
        Reset(t);
        Run r = RunProcess(Quoted(opt.steps) + L" " + Quoted(t.SourceArgument()) + L" " + Quoted(opt.out) + L" " +
                               std::to_wstring(round) + (round < opt.warmup ? L" 1" : L" 0"),
                           opt.timeoutMs);
        out.Line(Json().Str("figure", "install_steps").Str("step", "whole process, start to end").Num("round", round)
                     .Bool("warmup", round < opt.warmup).Num("ms", r.ms));
        if (!r.ended || r.exitCode != 0)
            Fail(out, "install_steps", L"the step clock did not complete");
    }
    Reset(t);
}

struct WindowSearch
{
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisibleWindowOf(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && IsWindowVisible(window))
    {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process, or null.
HWND VisibleWindowOf(DWORD pid)
{
    WindowSearch search = {pid, nullptr};
    EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Presses a button of another process's dialog as a click does: the
// dialog gets the button's BN_CLICKED notice.
void PressButton(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Waits until ready() holds or the process ends; false when it did not hold.
template <typename Ready>
bool WaitWhileRunning(HANDLE process, const Stopwatch& clock, DWORD timeoutMs, Ready ready)
{
    while (!ready())
    {
        if (WaitForSingleObject(process, 1) == WAIT_OBJECT_0 || clock.Elapsed() >= timeoutMs)
            return ready();
    }
    return true;
}

// uninstall and uninstall_wizard: install ours (not timed), then start the
// Programs-list command and time until the install folder is gone.
//   uninstall: with the stand-in uninstaller in the setup copy's place; the
//     clock starts with its process.
//   uninstall_wizard: with the real setup copy; the driver presses Remove as
//     soon as the wizard shows it and Finish as soon as the last screen shows
//     it; the clock starts with the press of Remove. A setup.exe that shows no
//     wizard is reported as such, with no time.
void UninstallFigure(const Options& opt, const Target& t, const BenchOutput& out, bool wizard)
{
    const char* figure = wizard ? "uninstall_wizard" : "uninstall";
    for (int round = 0; round < opt.warmup + opt.rounds; ++round)
    {
        Reset(t);
        Run install = RunProcess(opt.ours, opt.timeoutMs);
        std::wstring command;
        if (!install.ended || install.exitCode != 0 ||
            (!wizard && !CopyFileW(opt.uninstaller.c_str(), (t.dir + L"\\Uninstall\\setup.exe").c_str(), FALSE)) ||
            !ReadRegString(HKEY_LOCAL_MACHINE, t.UninstallKey(), L"UninstallString", command, KEY_WOW64_64KEY))
        {
            Fail(out, figure, L"could not prepare an installation to remove");
            continue;
        }
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        Stopwatch clock;
        const double hostStart = HostSeconds();
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
        {
            Fail(out, figure, L"the uninstaller did not start: " + command);
            continue;
        }
        std::string status = "done";
        double finishedMs = 0;
        if (wizard)
        {
            HWND dialog = nullptr;
            auto removeShown = [&] {
                dialog = VisibleWindowOf(process.dwProcessId);
                HWND remove = dialog != nullptr ? GetDlgItem(dialog, 1000) : nullptr;
                return remove != nullptr && IsWindowVisible(remove) && IsWindowEnabled(remove);
            };
            auto finishShown = [&] {
                HWND finish = GetDlgItem(dialog, IDOK);
                return finish != nullptr && IsWindowVisible(finish) && IsWindowEnabled(finish);
            };
            if (!WaitWhileRunning(process.hProcess, clock, opt.timeoutMs, removeShown))
                status = "no wizard";
            else
            {
                clock.Restart();
                PressButton(dialog, 1000);
                if (!WaitWhileRunning(process.hProcess, clock, opt.timeoutMs, finishShown))
                    status = "no last screen";
                else
                {
                    finishedMs = clock.Elapsed();
                    PressButton(dialog, IDOK);
                }
            }
        }
        double peakKb = 0;
        while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT && clock.Elapsed() < opt.timeoutMs)
            peakKb = std::max(peakKb, PeakWorkingSetKb(process.hProcess));
        const double processMs = clock.Elapsed();
        DWORD exitCode = 1;
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (status == "no wizard")
        {
            out.Line(Json().Str("figure", figure).Str("contender", "ours").Num("round", round)
                         .Bool("warmup", round < opt.warmup).Str("status", status));
            continue;
        }
        while (Exists(t.dir) && clock.Elapsed() < opt.timeoutMs)
            Sleep(1);
        const double goneMs = clock.Elapsed();
        const double hostEnd = HostSeconds();
        // The moved-aside folder goes after the uninstaller has ended, and the
        // script beside it deletes itself last; the next run needs both gone.
        while (!RemovalLeftovers(t.dir).empty() && clock.Elapsed() < opt.timeoutMs)
            Sleep(1);

        Outcome left = ReadOutcome(t);
        std::wstring problem;
        if (status != "done")
            problem = std::wstring(status.begin(), status.end());
        else if (exitCode != 0)
            problem = L"the uninstaller ended with " + std::to_wstring(exitCode);
        else if (Exists(t.dir))
            problem = L"the install folder is still there";
        else if (!left.entries.empty())
            problem = L"left behind: " + left.entries.begin()->first;
        Json record;
        record.Str("figure", figure).Str("contender", wizard ? "ours" : "ours (stand-in uninstaller)");
        record.Num("round", round).Bool("warmup", round < opt.warmup).Str("status", status).Num("ms", goneMs);
        record.Num("process_ms", processMs).Num("peak_kb", peakKb).Num("host_start", hostStart)
            .Num("host_end", hostEnd).Bool("ok", problem.empty());
        if (wizard)
            record.Num("sequence_ms", finishedMs);
        out.Line(record);
        if (!problem.empty())
            Fail(out, figure, problem);
    }
    Reset(t);
}

BOOL CALLBACK FindUnpaintedChild(HWND child, LPARAM param)
{
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE))
    {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

bool NothingToPaint(HWND window)
{
    if (!IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE))
        return false;
    bool pending = false;
    EnumChildWindows(window, FindUnpaintedChild, reinterpret_cast<LPARAM>(&pending));
    return !pending;
}

// Painted: visible, neither the window nor a visible child of it has a part
// waiting for its WM_PAINT, and the window's thread has finished the paint
// it may be in. BeginPaint empties the update region before the drawing, so
// an empty region alone can be seen halfway through the last paint; a
// message sent to the window returns only once that paint has returned.
bool IsPainted(HWND window)
{
    DWORD_PTR answer = 0;
    return NothingToPaint(window) &&
           SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer) != 0 &&
           NothingToPaint(window);
}

// One start of an installer to its first painted window.
struct FirstWindow
{
    std::string status = "ended without a window";
    double ms = 0;          // CreateProcessW called to the window painted
    double createdMs = -1;  // CreateProcessW called to the process's creation (GetProcessTimes)
    double idleMs = 0;      // CreateProcessW called to WaitForInputIdle's return
    LONGLONG startTicks = 0;   // the performance counter when CreateProcessW was called
};

LONGLONG Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double TicksToMs(LONGLONG ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

ULONGLONG FileTimeValue(const FILETIME& t)
{
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Starts command and waits for its first painted window, then ends it: only
// its first page counts. The process's creation time is read afterwards
// from the platform (GetProcessTimes), which costs the installer nothing.
// The installer is left alone until it first waits for input, which a
// program does once its first window is made and painted; the search then
// confirms it, and goes on until it holds. The driver's calls go through
// the same window server as the installer's: searching every window each
// millisecond from the start slowed both installers by 30 to 50 ms.
bool StartToFirstWindow(const Options& opt, const std::wstring& command, const std::wstring& shot, FirstWindow& run)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring line = command;
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    Stopwatch clock;
    run.startTicks = Ticks();
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    WaitForInputIdle(process.hProcess, opt.timeoutMs);
    run.idleMs = clock.Elapsed();
    if (WaitWhileRunning(process.hProcess, clock, opt.timeoutMs, [&] {
            HWND window = VisibleWindowOf(process.dwProcessId);
            return window != nullptr && IsPainted(window);
        }))
    {
        run.ms = clock.Elapsed();
        run.status = "painted";
    }
    else if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
    {
        run.status = "timeout";
    }
    if (run.status == "painted" && !shot.empty())
        SaveScreenshot(shot);
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user))
        run.createdMs = (static_cast<double>(FileTimeValue(created)) - static_cast<double>(FileTimeValue(before))) /
                        10000.0;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The ratio of the medians of ours and the peer's times over rounds
// [from, to) of the measured ones; 0 when either has none.
double MedianRatio(const std::vector<double>& ours, const std::vector<double>& peer, size_t from, size_t to)
{
    auto median = [&](const std::vector<double>& all) {
        std::vector<double> part(all.begin() + std::min(from, all.size()), all.begin() + std::min(to, all.size()));
        if (part.empty())
            return 0.0;
        std::sort(part.begin(), part.end());
        const size_t n = part.size();
        return n % 2 == 1 ? part[n / 2] : (part[n / 2 - 1] + part[n / 2]) / 2;
    };
    const double o = median(ours);
    const double p = median(peer);
    return o > 0 && p > 0 ? o / p : 0.0;
}

// One start of the clocked wizard: where its time goes, step by step, as
// one record per instant (ms since CreateProcessW was called).
void FirstWindowSteps(const Options& opt, const BenchOutput& out, int round)
{
    wchar_t name[64];
    swprintf(name, 64, L"Local\\setup_window_clock_%lu_%d", GetCurrentProcessId(), round);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(WindowClockBlock),
                                       name);
    auto* block = mapping != nullptr ? static_cast<WindowClockBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0,
                                                                                    sizeof(WindowClockBlock)))
                                     : nullptr;
    if (block == nullptr)
    {
        Fail(out, "firstwindow_steps", L"cannot share the clock's block");
        if (mapping != nullptr)
            CloseHandle(mapping);
        return;
    }
    ZeroMemory(block, sizeof(*block));
    SetEnvironmentVariableW(kWindowClockVariable, name);
    FirstWindow run;
    const bool started = StartToFirstWindow(opt, opt.oursWindowClock, L"", run);
    SetEnvironmentVariableW(kWindowClockVariable, nullptr);
    auto at = [&](LONGLONG ticks) { return TicksToMs(ticks - run.startTicks); };
    auto record = [&](const char* instant, double ms) {
        out.Line(Json().Str("figure", "firstwindow_steps").Str("contender", "ours").Num("round", round)
                     .Bool("warmup", round < opt.warmup).Str("at", instant).Num("ms", ms));
    };
    if (!started || run.status != "painted" || block->marks == 0)
    {
        Fail(out, "firstwindow_steps", L"the clocked wizard showed no painted window, or no marks");
    }
    else
    {
        record("created", run.createdMs);
        for (LONG i = 0; i < block->marks; ++i)
            record(block->mark[i].name, at(block->mark[i].ticks));
        // The first paint ended with the last message the thread handled
        // before the driver saw the window painted. (Wine signals "idle" at
        // the thread's first look for a message, before its first paint.)
        double handled = -1;
        for (LONG i = 0; i < block->dispatched; ++i)
        {
            if (at(block->dispatchEnd[i]) <= run.ms)
                handled = at(block->dispatchEnd[i]);
        }
        if (handled >= 0)
            record("messages handled", handled);
        record("idle seen", run.idleMs);
        record("painted seen", run.ms);
        const struct { const char* name; const WindowClockSum& sum; } sums[] = {
            {"skin pictures (LoadBitmapW)", block->bitmaps}, {"window region", block->region},
            {"skin font", block->font}};
        for (const auto& s : sums)
            out.Line(Json().Str("figure", "firstwindow_within").Str("contender", "ours").Num("round", round)
                         .Bool("warmup", round < opt.warmup).Str("what", s.name).Num("calls", s.sum.calls)
                         .Num("ms", TicksToMs(s.sum.ticks)));
    }
    UnmapViewOfFile(block);
    CloseHandle(mapping);
}

// firstwindow: from just before CreateProcessW until a window of the new
// process is visible and painted, ours and the peer in turn. A contender
// that ends without showing any window is reported as such, with no time.
// Rounds go on past --rounds, up to --window-rounds, until the ratio of the
// medians over the first half of the measured rounds and over the second
// half agree within 0.1: a run's ratio steady enough that two runs agree.
// Each round also starts the clocked wizard once, not timed.
void FirstWindowFigure(const Options& opt, const Target& t, const BenchOutput& out)
{
    const std::vector<Contender> contenders = {{"ours", opt.oursWindow, false}, {"peer", opt.peerWindow, false}};
    std::vector<double> oursMs, peerMs;
    const int cap = std::max(opt.rounds, opt.windowRounds);
    double first = 0, second = 0;
    bool agreed = false;
    int round = 0;
    for (; round < opt.warmup + cap; ++round)
    {
        if (round >= opt.warmup + opt.rounds)
        {
            const size_t n = std::min(oursMs.size(), peerMs.size());
            first = MedianRatio(oursMs, peerMs, 0, n / 2);
            second = MedianRatio(oursMs, peerMs, n / 2, n);
            agreed = first > 0 && second > 0 && std::fabs(first - second) <= 0.1;
            if (agreed)
                break;
        }
        for (const Contender& c : contenders)
        {
            if (c.command.empty())
                continue;
            Reset(t);
            FirstWindow run;
            const std::wstring shot = round == opt.warmup && !opt.shotDir.empty()
                                          ? opt.shotDir + L"\\first_window_" +
                                                std::wstring(c.name, c.name + strlen(c.name)) + L".bmp"
                                          : L"";
            if (!StartToFirstWindow(opt, c.command, shot, run))
            {
                Fail(out, "firstwindow", L"could not start " + c.command);
                continue;
            }
            Json record;
            record.Str("figure", "firstwindow").Str("contender", c.name).Num("round", round);
            record.Bool("warmup", round < opt.warmup).Str("status", run.status);
            if (run.status == "painted")
            {
                record.Num("ms", run.ms).Num("idle_ms", run.idleMs);
                if (run.createdMs >= 0)
                    record.Num("created_ms", run.createdMs).Num("from_created_ms", run.ms - run.createdMs);
                if (round >= opt.warmup)
                    (std::string(c.name) == "ours" ? oursMs : peerMs).push_back(run.ms);
            }
            out.Line(record);
            // Only the peer must show a window now: ours has no wizard yet,
            // and its row says so instead of a number.
            if (run.status != "painted" && std::string(c.name) == "peer")
                Fail(out, "firstwindow", L"the peer showed no painted window: " +
                                             std::wstring(run.status.begin(), run.status.end()));
        }
        if (!opt.oursWindowClock.empty())
        {
            Reset(t);
            FirstWindowSteps(opt, out, round);
        }
    }
    if (!agreed && round == opt.warmup + cap)
    {
        const size_t n = std::min(oursMs.size(), peerMs.size());
        first = MedianRatio(oursMs, peerMs, 0, n / 2);
        second = MedianRatio(oursMs, peerMs, n / 2, n);
        agreed = n >= 2 && first > 0 && second > 0 && std::fabs(first - second) <= 0.1;
    }
    out.Line(Json().Str("figure", "firstwindow_rounds").Num("rounds", round - opt.warmup).Num("cap", cap)
                 .Num("first_half", first).Num("second_half", second).Bool("agreed", agreed)
                 .Bool("capped", !agreed));
    Reset(t);
}

void StartupFigure(const Options& opt, const BenchOutput& out)
{
    // With the guard taken as a setup takes it (owned by the Administrators
    // group, open to them and the system only: anyone else's is no setup's),
    // setup.exe ends right after its start-up with "another setup is
    // running"; the floor ends at once without arguments.
    SECURITY_ATTRIBUTES asSetup = {sizeof(asSetup), nullptr, FALSE};
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)", SDDL_REVISION_1,
                                                         &asSetup.lpSecurityDescriptor, nullptr);
    HANDLE guard = CreateMutexW(&asSetup, TRUE, opt.instanceMutex.c_str());
    LocalFree(asSetup.lpSecurityDescriptor);
    if (guard == nullptr || opt.instanceMutex.empty())
    {
        Fail(out, "startup", L"cannot take the instance guard");
        return;
    }
    const struct { const char* name; std::wstring command; DWORD exitCode; } contenders[] = {
        {"ours", opt.ours, 1618}, {"floor", Quoted(opt.floor), 2}};
    for (int round = 0; round < opt.warmup + opt.rounds; ++round)
    {
        for (const auto& c : contenders)
        {
            Run r = RunProcess(c.command, opt.timeoutMs);
            const bool ok = r.ended && r.exitCode == c.exitCode;
            out.Line(Json().Str("figure", "startup").Str("contender", c.name).Num("round", round)
                         .Bool("warmup", round < opt.warmup).Num("ms", r.ms).Num("exit", r.exitCode).Bool("ok", ok));
            if (!ok)
                Fail(out, "startup", std::wstring(c.name, c.name + strlen(c.name)) + L" ended with " +
                                         std::to_wstring(r.exitCode) + L", not " + std::to_wstring(c.exitCode));
        }
    }
    CloseHandle(guard);
}

void NoopFigure(const Options& opt, const BenchOutput& out)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (int round = 0; round < opt.warmup + opt.rounds; ++round)
    {
        Run r = RunProcess(L"\"" + std::wstring(self) + L"\" noop-child", opt.timeoutMs);
        out.Line(Json().Str("figure", "noop").Str("contender", "empty process").Num("round", round).Bool(
            "warmup", round < opt.warmup).Num("ms", r.ms));
        if (!r.ended || r.exitCode != 0)
            Fail(out, "noop", L"the empty process failed");
    }
}

bool ParseOptions(int argc, wchar_t** argv, Options& opt)
{
    const std::map<std::wstring, std::wstring*> strings = {
        {L"--out", &opt.out},           {L"--dir", &opt.dir},
        {L"--source", &opt.source},     {L"--ours", &opt.ours},
        {L"--upgrade-source", &opt.upgradeSource},
        {L"--ours-upgrade", &opt.oursUpgrade}, {L"--peer-upgrade", &opt.peerUpgrade},
        {L"--peer", &opt.peer},         {L"--floor", &opt.floor},
        {L"--floor-registered", &opt.floorRegistered},
        {L"--ours-window", &opt.oursWindow}, {L"--peer-window", &opt.peerWindow},
        {L"--steps", &opt.steps},       {L"--uninstaller", &opt.uninstaller},
        {L"--module", &opt.module},     {L"--shot-dir", &opt.shotDir},
        {L"--windows-version", &opt.windowsVersion}, {L"--instance-mutex", &opt.instanceMutex},
        {L"--ours-window-clock", &opt.oursWindowClock}};
    const std::map<std::wstring, int*> numbers = {
        {L"--rounds", &opt.rounds}, {L"--warmup", &opt.warmup}, {L"--reps", &opt.reps},
        {L"--window-rounds", &opt.windowRounds}};
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        auto s = strings.find(arg);
        auto n = numbers.find(arg);
        if (s != strings.end() && i + 1 < argc)
            *s->second = argv[++i];
        else if (n != numbers.end() && i + 1 < argc)
            *n->second = _wtoi(argv[++i]);
        else if (arg.compare(0, 2, L"--") == 0)
            return false;
        else
            opt.figures.push_back(arg);
    }
    return !opt.out.empty() && !opt.figures.empty();
}

Target MakeTarget(const std::wstring& dir, const std::wstring& source)
{
    Target t;
    t.dir = dir;
    t.source = source;
    if (!t.source.empty() && t.source.back() != L'\\')
        t.source += L'\\';
    const std::wstring ini = t.source + L"setup.ini";
    auto read = [&](const wchar_t* section, const wchar_t* key) {
        wchar_t value[MAX_PATH] = L"";
        GetPrivateProfileStringW(section, key, L"", value, MAX_PATH, ini.c_str());
        return std::wstring(value);
    };
    t.appExe = read(L"Customized_Setting", L"APPFileName");
    t.folderName = read(L"Customized_Setting", L"APPFolderName");
    t.appName = read(L"Startup", L"AppName");
    t.version = read(L"Startup", L"Version");
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    t.regBase = wow64 ? L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                      : L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
    return t;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"noop-child")
        return 0;
    Options opt;
    if (!ParseOptions(argc, argv, opt))
    {
        fwprintf(stderr, L"usage: bench_driver.exe --out FILE [options] FIGURE...\n");
        return 2;
    }
    const BenchOutput out(opt.out);
    const Target t = MakeTarget(opt.dir, opt.source);
    if (!opt.windowsVersion.empty())
    {
        for (const std::wstring* command : {&opt.ours, &opt.peer, &opt.oursWindow, &opt.peerWindow})
        {
            if (!command->empty())
                SetReportedVersion(ExeName(*command), opt.windowsVersion);
        }
        for (const std::wstring* program : {&opt.floor, &opt.floorRegistered, &opt.steps})
        {
            if (!program->empty())
                SetReportedVersion(ExeName(Quoted(*program)), opt.windowsVersion);
        }
    }

    for (const std::wstring& figure : opt.figures)
    {
        if (figure == L"install" || figure == L"memory")
            InstallFigure(opt, t, out, figure == L"memory");
        else if (figure == L"upgrade")
            UpgradeFigure(opt, t, MakeTarget(opt.dir, opt.upgradeSource), out);
        else if (figure == L"upgrade_data")
            UpgradeFigure(opt, t, MakeTarget(opt.dir, opt.upgradeSource), out, 100ull << 20);
        else if (figure == L"steps")
            StepsFigure(opt, t, out);
        else if (figure == L"uninstall")
            UninstallFigure(opt, t, out, false);
        else if (figure == L"uninstall_wizard")
            UninstallFigure(opt, t, out, true);
        else if (figure == L"firstwindow")
            FirstWindowFigure(opt, t, out);
        else if (figure == L"region")
            g_failed |= !RegionFigure(opt.module, opt.reps, out);
        else if (figure == L"startup")
            StartupFigure(opt, out);
        else if (figure == L"noop")
            NoopFigure(opt, out);
        else
            Fail(out, "driver", L"unknown figure " + figure);
    }
    return g_failed ? 1 : 0;
}

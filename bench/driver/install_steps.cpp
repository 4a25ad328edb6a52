// A per-step clock of the silent install: calls the engine's own steps of
// the install sequence one by one, as RunInstall calls them, and appends one
// JSON line per step with its milliseconds to the output file. It tells
// where an install's time goes; the figure that counts is the whole of
// setup.exe's run.
//
// usage: install_steps.exe SOURCE_DIR OUT_FILE ROUND WARMUP(0|1)
#include <windows.h>

#include <string>

#include "app/platform_probes.h"
#include "bench/driver/bench_output.h"
#include "config/platform_flags.h"
#include "config/setup_config.h"
#include "engine/run/install.h"
#include "engine/release/install_check.h"
#include "engine/release/staged_release.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5)
        return 2;
    std::wstring src = argv[1];
    if (src.back() != L'\\')
        src += L'\\';
    BenchOutput out(argv[2]);
    const int round = _wtoi(argv[3]);
    const bool warmup = _wtoi(argv[4]) != 0;

    Stopwatch clock;
    auto record = [&](const char* name, double ms) {
        out.Line(Json().Str("figure", "install_steps").Str("step", name).Num("round", round).Bool("warmup", warmup)
                     .Num("ms", ms));
    };
    auto step = [&](const char* name) { record(name, clock.Lap()); };

    // From the process's creation to here: mapping the program, loading and
    // initialising its libraries, the C runtime's start. The rest of the
    // whole process that no step covers is its exit.
    FILETIME created, exited, kernel, user, now;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
    {
        GetSystemTimeAsFileTime(&now);
        auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
        record("process start to entry point", (ticks(now) - ticks(created)) / 10000.0);
    }
    clock.Restart();

    g_bIsWow64 = IsRunningUnderWow64();
    g_bIsNT6 = IsWindowsNT6();
    step("platform probes");

    SetupConfig config;
    ReadSetupConfig(src.c_str(), g_bIsWow64 != 0, config);
    step("read setup.ini");
    SetupOutcome outcome = {};
    if (!CheckInstall(src.c_str(), config, outcome))
        return 1;
    step("check the package");
    if (!EnoughSpaceForRelease(src.c_str(), config, outcome))
        return 1;
    step("space check");
    wchar_t staging[MAX_PATH];
    if (!StageRelease(src.c_str(), config, staging, outcome))
        return 1;
    step("copy payload");
    // The earlier release stopped, the mark written, the swap, and the
    // release described outside its folder: registry values and shortcuts.
    const bool complete = PutReleaseInPlace(staging, src.c_str(), config, outcome);
    step("put the release in place and describe it");
    return complete ? 0 : 1;
}

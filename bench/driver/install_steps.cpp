// A per-step clock of the silent install: runs the steps of the install
// sequence one by one, as the sequence runs them on NT 5.x (no service
// tool), and appends one JSON line per step with its milliseconds to the
// output file. It tells where an install's time goes; the figure that counts
// is the whole of setup.exe's run.
//
// usage: install_steps.exe SOURCE_DIR OUT_FILE ROUND WARMUP(0|1)
#include <windows.h>

#include <string>

#include "app/platform_probes.h"
#include "bench/driver/bench_output.h"
#include "config/compose.h"
#include "config/process_flags.h"
#include "config/setup_config.h"
#include "engine/run/install.h"
#include "engine/run/package_check.h"
#include "engine/outside/process.h"
#include "engine/outside/registration.h"
#include "engine/outside/shortcuts.h"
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
    if (g_bIsNT6)
    {
        // The steps below are the NT 5.x sequence only.
        out.Line(Json().Str("figure", "install_steps").Str("error", "the platform reports NT 6.x"));
        return 1;
    }

    SetupConfig config;
    ReadSetupConfig(src.c_str(), config);
    step("read setup.ini");
    PackageCheck check;
    if (!CheckInstall(src.c_str(), config, check))
        return 1;
    step("check the package");
    wchar_t stillRunning[MAX_PATH];
    CloseProgramsRunningFrom(config.InstallPath, stillRunning);
    step("close running application");
    wchar_t staging[MAX_PATH];
    if (!EnoughSpaceForRelease(src.c_str(), config, check) || !StageRelease(src.c_str(), config, staging, check))
        return 1;
    step("copy payload");
    bool complete = CompleteStagedRelease(staging, src.c_str()) &&
                    MoveFileExW(staging, config.InstallPath, MOVEFILE_WRITE_THROUGH);
    step("put the release in place");
    complete &= RegisterInstallation(config);
    step("registry values");

    wchar_t appPath[MAX_PATH];
    wchar_t uninstaller[MAX_PATH];
    if (!Compose(appPath, {config.InstallPath, L"\\", config.APPFileName}) ||
        !Compose(uninstaller, {config.InstallPath, L"\\Uninstall\\setup.exe"}))
        return 1;
    CreateDesktopShortcut(appPath, config.AppName);
    step("desktop shortcut");
    CreateProgramsShortcut(config.AppName, appPath, config.AppName, nullptr);
    step("program group: application shortcut");
    CreateProgramsShortcut(config.AppName, uninstaller, L"Uninstall", L"delpkg");
    step("program group: Uninstall shortcut");
    return complete ? 0 : 1;
}

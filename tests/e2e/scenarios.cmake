# End-to-end scenarios: each runs e2e_tests.exe in a fresh prefix with the
# package at C:\pkg, in the situation its options make.
set(E2E $<TARGET_FILE:e2e_tests>)
set(PKG E2E_PACKAGE=C:\\pkg ${HELPERS})

# add_e2e_scenario(<name> CELLS <cell>... FILTER <gtest filter> | COMMAND <program> <argument>...
#                  [ENV <variable>=<value>...] [TIMEOUT <s>] [NO_DISPLAY] [SMALL_DISK <size>] [PACKAGE_FROM <dir>])
# One scenario a cell (the table in tests/CMakeLists.txt), named
# <name>.<cell>: e2e_tests.exe with FILTER, or COMMAND, in a fresh prefix of
# that cell, with the package (or PACKAGE_FROM's) at C:\pkg and the cell's
# E2E_INSTALL_DIR, E2E_WOW64 and E2E_NT6, then ENV. A 32-bit cell sets no
# E2E_WOW64: the tests read only its 1.
function(add_e2e_scenario name)
  cmake_parse_arguments(S "NO_DISPLAY" "FILTER;TIMEOUT;SMALL_DISK;PACKAGE_FROM" "CELLS;ENV;COMMAND" ${ARGN})
  if(NOT S_COMMAND)
    set(S_COMMAND ${E2E} --gtest_filter=${S_FILTER})
  endif()
  set(options PACKAGE ON)
  if(S_PACKAGE_FROM)
    list(APPEND options PACKAGE_FROM ${S_PACKAGE_FROM})
  endif()
  if(S_NO_DISPLAY)
    list(APPEND options NO_DISPLAY)
  endif()
  if(S_SMALL_DISK)
    list(APPEND options SMALL_DISK ${S_SMALL_DISK})
  endif()
  if(S_TIMEOUT)
    list(APPEND options TIMEOUT ${S_TIMEOUT})
  endif()
  foreach(cell IN LISTS S_CELLS)
    read_cell(${cell})
    set(env ${PKG} "E2E_INSTALL_DIR=${cell_dir}")
    if(cell_wow64)
      list(APPEND env E2E_WOW64=1)
    endif()
    add_wine_test(${name}.${cell} ARCH ${cell_arch} VERSION ${cell_version} ${cell_options} ${options}
      ENV ${env} E2E_NT6=${cell_nt6} ${S_ENV}
      COMMAND ${S_COMMAND})
  endforeach()
endfunction()

# The install's cases and the uninstall's run as two scenarios: together they
# came near the limit of one where 32-bit code runs emulated.
add_e2e_scenario(e2e.silent CELLS win64.nt6 win32.nt5 TIMEOUT 600
  FILTER SilentInstall.*:ReadOnlyMedia.*)
add_e2e_scenario(e2e.silent_uninstall CELLS win64.nt6 win32.nt5 TIMEOUT 600
  FILTER Uninstall.*:SilentUninstall.*)
# In the other cells, the German systems among them (Programme; or no folder
# of that name, which setup does not make), the layout and its removal.
add_e2e_scenario(e2e.silent CELLS win64.nt5 win32.nt6 win32.german
  FILTER SilentInstall.InstallsTheTargetLayout:Uninstall.RemovesEverythingOfTheInstallation)
add_e2e_scenario(e2e.silent CELLS win32.german_locale
  FILTER SilentInstall.InstallsTheTargetLayout:SilentInstall.InstallsIntoTheSystemsProgramFiles:Uninstall.RemovesEverythingOfTheInstallation)

# Release 2.0 over release 1.0, all or nothing: a failed copy, hard ends,
# folders and files held by other programs. The Run value on NT 5.x, the
# service on NT 6.x. Hard ends at six moments of a whole upgrade: up to
# 230 s emulated on a machine shared by three builds.
add_e2e_scenario(e2e.upgrade CELLS win64.nt6 win32.nt5 TIMEOUT 600 FILTER Upgrade.*)
# A power cut at moments spread over an upgrade: every Windows process of the
# prefix ends at once (several runs in one prefix: tests/wine/power_cut.sh).
foreach(cell win64.nt6 win32.nt5)
  read_cell(${cell})
  add_test(NAME e2e.power_cut.${cell}
           COMMAND ${CMAKE_COMMAND} -E env TEST_WINE_DIR=${CMAKE_BINARY_DIR}/wine LOCPATH=${CMAKE_BINARY_DIR}/locales
                   ${PKG} "E2E_INSTALL_DIR=${cell_dir}" E2E_WOW64=${cell_wow64} E2E_NT6=${cell_nt6}
                   ${CMAKE_CURRENT_SOURCE_DIR}/wine/power_cut.sh --arch ${cell_arch} --version ${cell_version}
                   --package ${PACKAGE_DIR} e2e.power_cut.${cell} ${E2E})
  # Four cuts, each followed by two upgrades: up to 400 s emulated on a
  # machine shared by three builds.
  set_tests_properties(e2e.power_cut.${cell} PROPERTIES RESOURCE_GROUPS screen:1 TIMEOUT 900)
endforeach()

# The Program Files folder on a small file system that fills up for real:
# room for Wine's own folders there and two releases, with little to spare.
add_e2e_scenario(e2e.upgrade.small_disk CELLS win64.nt6 win32.nt5 SMALL_DISK 10m FILTER UpgradeOnSmallDisk.*)

# What an administrator's deployment sees: the log, the usage box. The
# switch cases made it one of the longer scenarios (about 40 s more
# emulated).
add_e2e_scenario(e2e.admin CELLS win64.nt6 win32.nt5 TIMEOUT 600
  ENV E2E_ARTIFACTS=Z:${CMAKE_BINARY_DIR}/artifacts/screens
  FILTER AdminLog.*:UsageBox.*:Switches.*:Rights.*)

# No screen (a machine or a session without one, as a deployment tool's):
# the scenario runs without a display, and the wizards cannot show a window.
add_e2e_scenario(e2e.no_desktop CELLS win64.nt6 win32.nt5 NO_DISPLAY FILTER NoDesktop.*)

# setup.exe started from a folder others can write to: planted libraries,
# simultaneous starts, the working folder of what it starts. The wizard runs
# on the scenario's screen.
set(SAFE_START $<TARGET_FILE:safe_start_tests>)
add_e2e_scenario(e2e.safe_start CELLS win64.nt6 win32.nt5 COMMAND ${SAFE_START})

# What each on-disk state an ended run leaves becomes when each kind of run
# meets it, built by hand; and a run ended after each of its changes to the
# disk or the registry, every one of them (the test variant of setup.exe).
# The state table (27 runs over states built by hand) took 355 s emulated,
# and 500 s on a machine shared with three builds.
add_e2e_scenario(e2e.recovery CELLS win64.nt6 win32.nt5 TIMEOUT 900 FILTER RecoveryStates.*)
# Each kind of run a scenario of its own: about 3 s a crash point emulated,
# 170 to 400 s an enumeration.
# The rerun of a release goes the upgrade's way; it runs where there is no
# service, which halves its time.
add_e2e_scenario(e2e.crash_points.upgrade CELLS win64.nt6 TIMEOUT 1200 FILTER CrashPoints.Upgrade)
add_e2e_scenario(e2e.crash_points.install CELLS win64.nt6 TIMEOUT 1200 FILTER CrashPoints.FirstInstallAndUninstall)
add_e2e_scenario(e2e.crash_points.rerun CELLS win64.nt5 TIMEOUT 1200 FILTER CrashPoints.SameReleaseAgain)
# The quiet uninstall from Uninstall\setup.exe, as Windows runs it: its folder
# pinned by its running program (entry by entry), and moved whole.
add_e2e_scenario(e2e.crash_points.uninstall_pinned CELLS win64.nt6 TIMEOUT 1200 ENV E2E_PIN_OWN_FOLDERS=1
  FILTER CrashPoints.UninstallFromItsFolder)
add_e2e_scenario(e2e.crash_points.uninstall_whole CELLS win64.nt5 TIMEOUT 1200
  FILTER CrashPoints.UninstallFromItsFolder)
# Every race point: the same runs, a folder of the user's data swapped for a
# link to a decoy before the N-th change (RacePoints). NT 5.x, where no
# service is made: the quickest; the uninstall goes entry by entry, as
# Windows makes it go, through the data folder.
add_e2e_scenario(e2e.race_points.upgrade CELLS win64.nt5 TIMEOUT 1200 FILTER RacePoints.UpgradeWithData)
add_e2e_scenario(e2e.race_points.uninstall_pinned CELLS win64.nt5 TIMEOUT 1200 ENV E2E_PIN_OWN_FOLDERS=1
  FILTER RacePoints.UninstallFromItsFolder)
add_e2e_scenario(e2e.race_points.install CELLS win64.nt5 TIMEOUT 1200 FILTER RacePoints.FirstInstallOverEmptyFolders)

# The disk's order in a real first install and a real upgrade, read from the
# host's trace of the scenario's Wine processes: every file of the new
# release flushed before the mark, the mark before the swap's rename
# (tests/wine/flush_order.sh). NT 5.x in a 64-bit prefix: the quickest
# scenario where 32-bit programs run emulated.
read_cell(win64.nt5)
add_test(NAME e2e.flush_order.win64.nt5
         COMMAND ${CMAKE_COMMAND} -E env TEST_WINE_DIR=${CMAKE_BINARY_DIR}/wine LOCPATH=${CMAKE_BINARY_DIR}/locales
                 ${CMAKE_CURRENT_SOURCE_DIR}/wine/flush_order.sh --arch ${cell_arch} --version ${cell_version}
                 --package ${PACKAGE_DIR} e2e.flush_order.win64.nt5 "${cell_dir}")
set_tests_properties(e2e.flush_order.win64.nt5 PROPERTIES RESOURCE_GROUPS screen:1 TIMEOUT 300)

# End-to-end scenarios: each runs e2e_tests.exe in a fresh prefix with the
# package at C:\pkg, in the situation its options make.
set(E2E $<TARGET_FILE:e2e_tests>)
set(PKG E2E_PACKAGE=C:\\pkg ${HELPERS})

# The install's cases and the uninstall's run as two scenarios: together they
# came near the limit of one where 32-bit code runs emulated.
add_wine_test(e2e.silent.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=SilentInstall.*:ReadOnlyMedia.*)
add_wine_test(e2e.silent_uninstall.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=Uninstall.*:SilentUninstall.*)
add_wine_test(e2e.silent.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=SilentInstall.*:ReadOnlyMedia.*)
add_wine_test(e2e.silent_uninstall.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=Uninstall.*:SilentUninstall.*)
add_wine_test(e2e.silent.win64.nt5 ARCH 64 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=SilentInstall.InstallsTheTargetLayout:Uninstall.RemovesEverythingOfTheInstallation)
add_wine_test(e2e.silent.win32.nt6 ARCH 32 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=SilentInstall.InstallsTheTargetLayout:Uninstall.RemovesEverythingOfTheInstallation)
# German Windows XP names its Program Files folder Programme; an English
# Windows set to German has none, and setup makes none.
add_wine_test(e2e.silent.win32.german ARCH 32 VERSION winxp LOCALE de_DE PROGRAM_FILES Programme PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Programme\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=SilentInstall.InstallsTheTargetLayout:Uninstall.RemovesEverythingOfTheInstallation)
add_wine_test(e2e.silent.win32.german_locale ARCH 32 VERSION winxp LOCALE de_DE PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=SilentInstall.InstallsTheTargetLayout:SilentInstall.InstallsIntoTheSystemsProgramFiles:Uninstall.RemovesEverythingOfTheInstallation)

# Release 2.0 over release 1.0, all or nothing: a failed copy, hard ends,
# folders and files held by other programs. The Run value on NT 5.x, the
# service on NT 6.x.
add_wine_test(e2e.upgrade.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=Upgrade.*)
add_wine_test(e2e.upgrade.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=Upgrade.*)
# A power cut at moments spread over an upgrade: every Windows process of the
# prefix ends at once (several runs in one prefix: tests/wine/power_cut.sh).
foreach(cell "64;win7;C:\\Program Files (x86)\\QRT50X;1;1;win64.nt6" "32;winxp;C:\\Program Files\\QRT50X;0;0;win32.nt5")
  list(GET cell 0 arch)
  list(GET cell 1 version)
  list(GET cell 2 install_dir)
  list(GET cell 3 wow64)
  list(GET cell 4 nt6)
  list(GET cell 5 suffix)
  add_test(NAME e2e.power_cut.${suffix}
           COMMAND ${CMAKE_COMMAND} -E env TEST_WINE_DIR=${CMAKE_BINARY_DIR}/wine LOCPATH=${CMAKE_BINARY_DIR}/locales
                   ${PKG} "E2E_INSTALL_DIR=${install_dir}" E2E_WOW64=${wow64} E2E_NT6=${nt6}
                   ${CMAKE_CURRENT_SOURCE_DIR}/wine/power_cut.sh --arch ${arch} --version ${version}
                   --package ${PACKAGE_DIR} e2e.power_cut.${suffix} ${E2E})
  # Four cuts, each followed by two upgrades: up to 400 s emulated on a
  # machine shared by three builds.
  set_tests_properties(e2e.power_cut.${suffix} PROPERTIES RESOURCE_GROUPS screen:1 TIMEOUT 900)
endforeach()

# The Program Files folder on a small file system that fills up for real:
# room for Wine's own folders there and two releases, with little to spare.
add_wine_test(e2e.upgrade.small_disk.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON SMALL_DISK 10m
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=UpgradeOnSmallDisk.*)
add_wine_test(e2e.upgrade.small_disk.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON SMALL_DISK 10m
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=UpgradeOnSmallDisk.*)

# What an administrator's deployment sees: the log, the usage box.
add_wine_test(e2e.admin.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1 E2E_ARTIFACTS=Z:${CMAKE_BINARY_DIR}/artifacts/screens
  COMMAND ${E2E} --gtest_filter=AdminLog.*:UsageBox.*:Switches.*:Rights.*)
add_wine_test(e2e.admin.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0 E2E_ARTIFACTS=Z:${CMAKE_BINARY_DIR}/artifacts/screens
  COMMAND ${E2E} --gtest_filter=AdminLog.*:UsageBox.*:Switches.*:Rights.*)

# No screen (a machine or a session without one, as a deployment tool's):
# the scenario runs without a display, and the wizards cannot show a window.
add_wine_test(e2e.no_desktop.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON NO_DISPLAY
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=NoDesktop.*)
add_wine_test(e2e.no_desktop.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON NO_DISPLAY
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=NoDesktop.*)

# setup.exe started from a folder others can write to: planted libraries,
# simultaneous starts, the working folder of what it starts. The wizard runs
# on the scenario's screen.
set(SAFE_START $<TARGET_FILE:safe_start_tests>)
add_wine_test(e2e.safe_start.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${SAFE_START})
add_wine_test(e2e.safe_start.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${SAFE_START})

# What each on-disk state an ended run leaves becomes when each kind of run
# meets it, built by hand; and a run ended after each of its changes to the
# disk or the registry, every one of them (the test variant of setup.exe).
add_wine_test(e2e.recovery.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=RecoveryStates.*)
add_wine_test(e2e.recovery.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=RecoveryStates.*)
# Each kind of run a scenario of its own: about 3 s a crash point emulated.
# The rerun of a release goes the upgrade's way; it runs where there is no
# service, which halves its time.
add_wine_test(e2e.crash_points.upgrade.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=CrashPoints.Upgrade)
add_wine_test(e2e.crash_points.install.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=CrashPoints.FirstInstallAndUninstall)
add_wine_test(e2e.crash_points.rerun.win64.nt5 ARCH 64 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=CrashPoints.SameReleaseAgain)
# The quiet uninstall from Uninstall\setup.exe, as Windows runs it: its folder
# pinned by its running program (entry by entry), and moved whole.
add_wine_test(e2e.crash_points.uninstall_pinned.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1 E2E_PIN_OWN_FOLDERS=1
  COMMAND ${E2E} --gtest_filter=CrashPoints.UninstallFromItsFolder)
add_wine_test(e2e.crash_points.uninstall_whole.win64.nt5 ARCH 64 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=CrashPoints.UninstallFromItsFolder)
# Every race point: the same runs, a folder of the user's data swapped for a
# link to a decoy before the N-th change (RacePoints). NT 5.x, where no
# service is made: the quickest; the uninstall goes entry by entry, as
# Windows makes it go, through the data folder.
add_wine_test(e2e.race_points.upgrade.win64.nt5 ARCH 64 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=RacePoints.UpgradeWithData)
add_wine_test(e2e.race_points.uninstall_pinned.win64.nt5 ARCH 64 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=0 E2E_PIN_OWN_FOLDERS=1
  COMMAND ${E2E} --gtest_filter=RacePoints.UninstallFromItsFolder)
add_wine_test(e2e.race_points.install.win64.nt5 ARCH 64 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=RacePoints.FirstInstallOverEmptyFolders)

# The disk's order in a real first install and a real upgrade, read from the
# host's trace of the scenario's Wine processes: every file of the new
# release flushed before the mark, the mark before the swap's rename
# (tests/wine/flush_order.sh). NT 5.x in a 64-bit prefix: the quickest
# scenario where 32-bit programs run emulated.
add_test(NAME e2e.flush_order.win64.nt5
         COMMAND ${CMAKE_COMMAND} -E env TEST_WINE_DIR=${CMAKE_BINARY_DIR}/wine LOCPATH=${CMAKE_BINARY_DIR}/locales
                 ${CMAKE_CURRENT_SOURCE_DIR}/wine/flush_order.sh --arch 64 --version winxp --package ${PACKAGE_DIR}
                 e2e.flush_order.win64.nt5 "C:\\Program Files (x86)\\QRT50X")
set_tests_properties(e2e.flush_order.win64.nt5 PROPERTIES RESOURCE_GROUPS screen:1 TIMEOUT 300)

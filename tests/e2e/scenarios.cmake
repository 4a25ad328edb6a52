# End-to-end scenarios: each runs e2e_tests.exe in a fresh prefix with the
# package at C:\pkg, in the situation its options make.
set(E2E $<TARGET_FILE:e2e_tests>)
set(PKG E2E_PACKAGE=C:\\pkg ${HELPERS})

add_wine_test(e2e.silent.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=SilentInstall.*:ReadOnlyMedia.*:Uninstall.*:SilentUninstall.*)
add_wine_test(e2e.silent.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=SilentInstall.*:ReadOnlyMedia.*:Uninstall.*:SilentUninstall.*)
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

# What an administrator's deployment sees: the log, files in use replaced at
# the restart, the usage box.
add_wine_test(e2e.admin.win64.nt6 ARCH 64 VERSION win7 PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=AdminLog.*:RestartReplace.*:Switches.*)
add_wine_test(e2e.admin.win32.nt5 ARCH 32 VERSION winxp PACKAGE ON
  ENV ${PKG} "E2E_INSTALL_DIR=C:\\Program Files\\QRT50X" E2E_NT6=0
  COMMAND ${E2E} --gtest_filter=AdminLog.*:RestartReplace.*:Switches.*)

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


# The release command: the built package signed and time-stamped with a
# throwaway certificate and time-stamp server, broken packages and
# interrupted releases leaving nothing (a host test); then the signed release,
# its own programs signed too, installed and uninstalled like the package.
set(SIGNED_RELEASE_DIR ${CMAKE_BINARY_DIR}/release-test/signed)
add_test(NAME release.command
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/release_test.sh
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${SIGNED_RELEASE_DIR})
set_tests_properties(release.command PROPERTIES FIXTURES_SETUP signed_release)

add_wine_test(release.signed.win64.nt6 ARCH 64 VERSION win7 PACKAGE_FROM ${SIGNED_RELEASE_DIR}
  ENV E2E_PACKAGE=C:\\pkg ${HELPERS} "E2E_INSTALL_DIR=C:\\Program Files (x86)\\QRT50X" E2E_WOW64=1 E2E_NT6=1
  COMMAND ${E2E} --gtest_filter=SilentInstall.InstallsTheTargetLayout:SilentUninstall.RemovesTheInstallationWithoutAWindow)
set_tests_properties(release.signed.win64.nt6 PROPERTIES FIXTURES_REQUIRED signed_release)

# The defaults the release command's scripts hold are setup.exe's own, and
# the sample setup.ini names every key setup.exe reads: a host test that
# reads config/setup_ini_keys.h as text.
add_test(NAME release.ini_defaults
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/release/ini_defaults_test.py ${CMAKE_SOURCE_DIR})
set_tests_properties(release.ini_defaults PROPERTIES TIMEOUT 60)

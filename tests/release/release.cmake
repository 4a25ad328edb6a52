# The release command: the built package signed and time-stamped with a
# throwaway certificate and time-stamp server, broken packages and
# interrupted releases leaving nothing (a host test); then the signed release,
# its own programs signed too, installed and uninstalled like the package.
set(SIGNED_RELEASE_DIR ${CMAKE_BINARY_DIR}/release-test/signed)
add_test(NAME release.command
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/release_test.sh
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${SIGNED_RELEASE_DIR})
# One of the longest tests: the longer scenarios' limit (add_wine_test).
set_tests_properties(release.command PROPERTIES FIXTURES_SETUP signed_release TIMEOUT 600)

add_e2e_scenario(release.signed CELLS win64.nt6 PACKAGE_FROM ${SIGNED_RELEASE_DIR}
  FILTER SilentInstall.InstallsTheTargetLayout:SilentUninstall.RemovesTheInstallationWithoutAWindow)
set_tests_properties(release.signed.win64.nt6 PROPERTIES FIXTURES_REQUIRED signed_release)

# The defaults the release command's scripts hold are setup.exe's own, and
# the sample setup.ini names every key setup.exe reads: a host test that
# reads config/setup_ini_keys.h as text.
add_test(NAME release.ini_defaults
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/release/ini_defaults_test.py ${CMAKE_SOURCE_DIR})
set_tests_properties(release.ini_defaults PROPERTIES TIMEOUT 60)

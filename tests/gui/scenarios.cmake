# The wizard on the Xvfb screen: each scenario runs wizard_tests.exe in a
# fresh prefix with the package at C:\pkg, in the situation its options make.
set(WIZARD $<TARGET_FILE:wizard_tests>)
set(GUI_ENV ${PKG} E2E_ARTIFACTS=Z:${CMAKE_BINARY_DIR}/artifacts/screens)

function(add_gui_test name)
  cmake_parse_arguments(G "" "ARCH;VERSION;LOCALE;DLL;DIR;WOW64;NT6;DPI;FILTER" "" ${ARGN})
  if(NOT G_DPI)
    set(G_DPI 96)
  endif()
  add_wine_test(${name} ARCH ${G_ARCH} VERSION ${G_VERSION} LOCALE ${G_LOCALE} DPI ${G_DPI} PACKAGE ON
    ENV ${GUI_ENV} E2E_SCENARIO=${name} E2E_LANGUAGE_DLL=${G_DLL} "E2E_INSTALL_DIR=${G_DIR}"
        E2E_WOW64=${G_WOW64} E2E_NT6=${G_NT6} E2E_DPI=${G_DPI} E2E_REFERENCE=Z:${CMAKE_BINARY_DIR}/dpi-reference
    COMMAND ${WIZARD} --gtest_filter=${G_FILTER})
endfunction()

set(PF64 "C:\\Program Files (x86)\\QRT50X")
set(PF32 "C:\\Program Files\\QRT50X")
add_gui_test(gui.wizard.win64.nt6 ARCH 64 VERSION win7 LOCALE en_US DLL setupENU.dll DIR ${PF64} WOW64 1 NT6 1
  FILTER Wizard.*:WizardKeyboard.*:WizardReader.*:-Wizard.ShowsTheLanguageOfTheUser)
add_gui_test(gui.wizard.win32.nt5 ARCH 32 VERSION winxp LOCALE en_US DLL setupENU.dll DIR ${PF32} WOW64 0 NT6 0
  FILTER Wizard.*:WizardKeyboard.*:WizardReader.*:-Wizard.ShowsTheLanguageOfTheUser)
add_gui_test(gui.language.german ARCH 64 VERSION win7 LOCALE de_DE DLL setupDEU.dll DIR ${PF64} WOW64 1 NT6 1
  FILTER Wizard.ShowsTheLanguageOfTheUser:Wizard.FailedInstallEndsOnTheFailureScreen:Wizard.FolderInUseEndsOnTheFailureScreen:Wizard.LongReasonIsShownWhole:Wizard.FinishedScreenAsksForRestart:Wizard.UninstallFinishedScreenAsksForRestart)
add_gui_test(gui.language.chinese ARCH 64 VERSION win7 LOCALE zh_TW DLL setupCHT.dll DIR ${PF64} WOW64 1 NT6 1
  FILTER Wizard.ShowsTheLanguageOfTheUser)
add_gui_test(gui.language.italian ARCH 64 VERSION win7 LOCALE it_IT DLL setupENU.dll DIR ${PF64} WOW64 1 NT6 1
  FILTER Wizard.ShowsTheLanguageOfTheUser)
# The package proves itself: a released package with one fault each, met by
# the silent install and the wizard.
add_gui_test(gui.package_record.win64.nt6 ARCH 64 VERSION win7 LOCALE en_US DLL setupENU.dll DIR ${PF64} WOW64 1 NT6 1
  FILTER PackageRecord.*)
# Hostile folder names through install, uninstall wizard and script, on an
# English system whose OEM code page lacks most of the world's letters.
add_gui_test(gui.uninstall_safety.win32.nt5 ARCH 32 VERSION winxp LOCALE en_US DLL setupENU.dll DIR ${PF32} WOW64 0 NT6 0
  FILTER UninstallSafety.*)

# The skin is a picture of fixed pixels: at 120 and 144 DPI (XP at 125 % and
# 150 %) the wizard must look as at 96. The 96-DPI scenario leaves its
# pictures for the others, which also run the whole mouse flow.
add_gui_test(gui.dpi.96 ARCH 32 VERSION winxp LOCALE en_US DLL setupENU.dll DIR ${PF32} WOW64 0 NT6 0 DPI 96
  FILTER WizardAtDpi.*)
set_tests_properties(gui.dpi.96 PROPERTIES FIXTURES_SETUP wizard_at_96_dpi)
foreach(dpi 120 144)
  add_gui_test(gui.dpi.${dpi} ARCH 32 VERSION winxp LOCALE en_US DLL setupENU.dll DIR ${PF32} WOW64 0 NT6 0 DPI ${dpi}
    FILTER Wizard.*:WizardAtDpi.*:-Wizard.ShowsTheLanguageOfTheUser)
  set_tests_properties(gui.dpi.${dpi} PROPERTIES FIXTURES_REQUIRED wizard_at_96_dpi)
endforeach()

# The wizard on the Xvfb screen: each scenario runs wizard_tests.exe in a
# fresh prefix with the package at C:\pkg, in the situation its options make.
set(WIZARD $<TARGET_FILE:wizard_tests>)
set(GUI_ENV ${PKG} E2E_ARTIFACTS=Z:${CMAKE_BINARY_DIR}/artifacts/screens)

# add_gui_test(<name> CELLS <cell>... | CELL <cell> LOCALE <locale> DLL <library> FILTER <gtest filter>
#              [DPI <dpi>] [TIMEOUT <s>])
# wizard_tests.exe with FILTER in a fresh prefix of each cell (the table in
# tests/CMakeLists.txt), named <name>.<cell>; or of the one CELL, named
# <name>. DLL is the language library the wizard must show, at DPI (96).
function(add_gui_test name)
  cmake_parse_arguments(G "" "CELL;LOCALE;DLL;DPI;FILTER;TIMEOUT" "CELLS" ${ARGN})
  if(NOT G_DPI)
    set(G_DPI 96)
  endif()
  set(names)
  set(cells)
  if(G_CELL)
    list(APPEND names ${name})
    list(APPEND cells ${G_CELL})
  endif()
  foreach(cell IN LISTS G_CELLS)
    list(APPEND names ${name}.${cell})
    list(APPEND cells ${cell})
  endforeach()
  set(options)
  if(G_TIMEOUT)
    list(APPEND options TIMEOUT ${G_TIMEOUT})
  endif()
  foreach(test cell IN ZIP_LISTS names cells)
    read_cell(${cell})
    add_wine_test(${test} ARCH ${cell_arch} VERSION ${cell_version} LOCALE ${G_LOCALE} DPI ${G_DPI} PACKAGE ON ${options}
      ENV ${GUI_ENV} E2E_SCENARIO=${test} E2E_LANGUAGE_DLL=${G_DLL} "E2E_INSTALL_DIR=${cell_dir}"
          E2E_WOW64=${cell_wow64} E2E_NT6=${cell_nt6} E2E_DPI=${G_DPI} E2E_REFERENCE=Z:${CMAKE_BINARY_DIR}/dpi-reference
      COMMAND ${WIZARD} --gtest_filter=${G_FILTER})
  endforeach()
endfunction()

add_gui_test(gui.wizard CELLS win64.nt6 win32.nt5 LOCALE en_US DLL setupENU.dll TIMEOUT 600
  FILTER Wizard.*:WizardKeyboard.*:WizardReader.*:-Wizard.ShowsTheLanguageOfTheUser)
add_gui_test(gui.language.german CELL win64.nt6 LOCALE de_DE DLL setupDEU.dll
  FILTER Wizard.ShowsTheLanguageOfTheUser:Wizard.FailedInstallEndsOnTheFailureScreen:Wizard.FolderInUseEndsOnTheFailureScreen:Wizard.LongReasonIsShownWhole:Wizard.FinishedScreenAsksForRestart:Wizard.UninstallFinishedScreenAsksForRestart)
add_gui_test(gui.language.chinese CELL win64.nt6 LOCALE zh_TW DLL setupCHT.dll FILTER Wizard.ShowsTheLanguageOfTheUser)
add_gui_test(gui.language.italian CELL win64.nt6 LOCALE it_IT DLL setupENU.dll FILTER Wizard.ShowsTheLanguageOfTheUser)
# The package proves itself: a released package with one fault each, met by
# the silent install and the wizard.
add_gui_test(gui.package_record CELLS win64.nt6 LOCALE en_US DLL setupENU.dll FILTER PackageRecord.*)
# Hostile folder names through install, uninstall wizard and script, on an
# English system whose OEM code page lacks most of the world's letters.
add_gui_test(gui.uninstall_safety CELLS win32.nt5 LOCALE en_US DLL setupENU.dll TIMEOUT 600 FILTER UninstallSafety.*)

# The skin is a picture of fixed pixels: at 120 and 144 DPI (XP at 125 % and
# 150 %) the wizard must look as at 96. The 96-DPI scenario leaves its
# pictures for the others, which also run the whole mouse flow.
add_gui_test(gui.dpi.96 CELL win32.nt5 LOCALE en_US DLL setupENU.dll DPI 96 FILTER WizardAtDpi.*)
set_tests_properties(gui.dpi.96 PROPERTIES FIXTURES_SETUP wizard_at_96_dpi)
foreach(dpi 120 144)
  add_gui_test(gui.dpi.${dpi} CELL win32.nt5 LOCALE en_US DLL setupENU.dll DPI ${dpi} TIMEOUT 600
    FILTER Wizard.*:WizardAtDpi.*:-Wizard.ShowsTheLanguageOfTheUser)
  set_tests_properties(gui.dpi.${dpi} PROPERTIES FIXTURES_REQUIRED wizard_at_96_dpi)
endforeach()

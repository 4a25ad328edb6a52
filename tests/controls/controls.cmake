# Tests of the framework's window classes and the skin controls: GoogleTest
# programs drawing real controls on the test display, and a gallery that shows
# every control in every state for a screenshot.

# The test pictures are written by a script at build time (standard library
# only, so any Python 3 serves).
find_program(CONTROL_TEST_PYTHON python3 HINTS /usr/bin REQUIRED)
set(CONTROL_PICTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/control-pictures)
set(CONTROL_PICTURES grid.bmp push_normal.bmp push_pressed.bmp push_hover.bmp push_disabled.bmp
    check_off.bmp check_on.bmp check_hover.bmp check_pressed.bmp check_disabled.bmp check_disabled_on.bmp
    key_rows.bmp all_key.bmp no_key.bmp round.bmp face_normal.bmp face_pressed.bmp face_hover.bmp
    box_off.bmp box_on.bmp tab_normal.bmp tab_hover.bmp tab_disabled.bmp)
list(TRANSFORM CONTROL_PICTURES PREPEND ${CONTROL_PICTURES_DIR}/)
add_custom_command(
  OUTPUT ${CONTROL_PICTURES}
  COMMAND ${CONTROL_TEST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/controls/make_test_bitmaps.py ${CONTROL_PICTURES_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/controls/make_test_bitmaps.py
  COMMENT "Writing the control tests' pictures"
  VERBATIM)
add_library(control_test_resources OBJECT controls/controls_test.rc ${CONTROL_PICTURES})
target_include_directories(control_test_resources PRIVATE ${CONTROL_PICTURES_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/controls)
set_source_files_properties(controls/controls_test.rc PROPERTIES OBJECT_DEPENDS "${CONTROL_PICTURES}")

add_library(control_test_host STATIC controls/host.cpp)
target_link_libraries(control_test_host PUBLIC framework)

add_executable(controls_tests
  controls/bmp_btn_ctrl_test.cpp
  controls/framework_test.cpp
  controls/gdi_leak_test.cpp
  controls/region_bitmap_test.cpp
  controls/skin_dpi_test.cpp
  controls/skin_label_test.cpp
  $<TARGET_OBJECTS:control_test_resources>)
target_link_libraries(controls_tests PRIVATE controls control_test_host gtest_main)

set(CONTROLS_TESTS $<TARGET_FILE:controls_tests>)
set(CONTROL_REFERENCE TEST_REFERENCE=Z:${CMAKE_BINARY_DIR}/control-reference)
add_wine_test(controls.win32 ARCH 32 DPI 96 ENV TEST_DPI=96 ${CONTROL_REFERENCE} COMMAND ${CONTROLS_TESTS})
add_wine_test(controls.win64 ARCH 64 COMMAND ${CONTROLS_TESTS} --gtest_filter=-SkinAtDpi.*)
# At 120 and 144 DPI the skin controls draw what the 96-DPI run kept.
set_tests_properties(controls.win32 PROPERTIES FIXTURES_SETUP controls_at_96_dpi)
foreach(dpi 120 144)
  add_wine_test(controls.dpi.${dpi} ARCH 32 DPI ${dpi} ENV TEST_DPI=${dpi} ${CONTROL_REFERENCE}
    COMMAND ${CONTROLS_TESTS} --gtest_filter=SkinAtDpi.*:SkinLabelTest.PointSizesGiveTheWizardsCharacterHeights)
  set_tests_properties(controls.dpi.${dpi} PROPERTIES FIXTURES_REQUIRED controls_at_96_dpi)
  list(APPEND OTHER_DPI_TESTS controls.dpi.${dpi})
endforeach()

# The gallery: every control in every state on one window. The test keeps its
# screenshot as an artifact of the build.
add_executable(gallery WIN32 controls/gallery.cpp $<TARGET_OBJECTS:control_test_resources>)
target_link_options(gallery PRIVATE -municode)
target_link_libraries(gallery PRIVATE controls control_test_host)
add_test(NAME controls.gallery
  COMMAND ${CMAKE_COMMAND} -E env TEST_WINE_DIR=${CMAKE_BINARY_DIR}/wine RUN_IN_WINE=${RUN_IN_WINE}
          ${CMAKE_CURRENT_SOURCE_DIR}/controls/gallery.sh $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/artifacts/gallery.png)
set_tests_properties(controls.gallery PROPERTIES TIMEOUT 300 RESOURCE_GROUPS screen:1)

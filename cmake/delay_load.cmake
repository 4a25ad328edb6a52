# Delay-loaded system libraries for one program: the program's imports of
# LIBRARIES are bound on first use, so that nothing but kernel32, ntdll and the C
# runtime is loaded before its own code runs. The libraries are made under
# the build folder with the system names (libuser32.a...) and found first on
# the program's link path, so every "-luser32" of the program's link,
# the compiler's own included, takes them.
find_program(DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)

function(delay_load_system_libraries target)
  set(dir ${CMAKE_BINARY_DIR}/delayload/${target})
  set(outputs "")
  foreach(name IN LISTS ARGN)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
                    OUTPUT_VARIABLE import_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_custom_command(
      OUTPUT ${dir}/lib${name}.a
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${DLLTOOL} -DIMPORT_LIB=${import_lib}
              -DDLL=${name}.dll -DDEF=${dir}/${name}.def -DOUTPUT=${dir}/lib${name}.a
              -P ${CMAKE_SOURCE_DIR}/cmake/delay_import_library.cmake
      DEPENDS ${import_lib} ${CMAKE_SOURCE_DIR}/cmake/delay_import_library.cmake
      COMMENT "Delay-import library for ${name}.dll"
      VERBATIM)
    list(APPEND outputs ${dir}/lib${name}.a)
  endforeach()
  file(MAKE_DIRECTORY ${dir})
  add_custom_target(${target}_delayload DEPENDS ${outputs})
  add_dependencies(${target} ${target}_delayload)
  # Found through a path relative to the link's folder: the linker orders the
  # import tables by the libraries' path names, and an absolute path would
  # make that order, and so the program, depend on where the build is.
  file(RELATIVE_PATH relative_dir ${CMAKE_CURRENT_BINARY_DIR} ${dir})
  target_link_options(${target} BEFORE PRIVATE -L${relative_dir})
  # A delay-import library changed: link again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${outputs})
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE -Wl,-Map=${map})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} -DDIR=${dir} -P ${CMAKE_SOURCE_DIR}/cmake/check_delay_stubs.cmake
    VERBATIM)
endfunction()

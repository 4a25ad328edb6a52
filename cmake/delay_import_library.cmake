# Makes a delay-import library from a system import library: the same
# functions, each bound on its first call instead of at process start.
# usage: cmake -DNM=... -DDLLTOOL=... -DIMPORT_LIB=libX.a -DDLL=X.dll
#              -DDEF=X.def -DOUTPUT=libX.a -P delay_import_library.cmake
execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIB}
                OUTPUT_VARIABLE symbols ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
# Functions only ("T _Name@N"): data cannot be bound late, and the program
# imports none from these libraries.
string(REGEX MATCHALL "[0-9a-fA-F]+ T _[^\n]+" functions "${symbols}")
set(exports "")
foreach(line IN LISTS functions)
  string(REGEX REPLACE "^[0-9a-fA-F]+ T _" "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
list(REMOVE_DUPLICATES exports)
list(SORT exports)
list(JOIN exports "\n" lines)
file(WRITE ${DEF} "LIBRARY ${DLL}\nEXPORTS\n${lines}\n")
# --kill-at: the library exports "Name", the program's calls link to "Name@N".
# dlltool names its symbols after the output path as given and its member
# objects after the temporary prefix: given the bare file name in the
# output's own folder, a fixed prefix and no time stamps, a build in another
# folder makes the same library, and so the same program.
get_filename_component(stem ${DLL} NAME_WE)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
get_filename_component(output_name ${OUTPUT} NAME)
execute_process(COMMAND ${DLLTOOL} --kill-at --input-def ${DEF} --dllname ${DLL} --output-delaylib ${output_name}
                        --temp-prefix delay_${stem} --deterministic-libraries
                WORKING_DIRECTORY ${output_dir}
                COMMAND_ERROR_IS_FATAL ANY)

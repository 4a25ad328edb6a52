# Fails the build when setup.exe calls the platform through an import that
# tests/support/platform_calls.txt does not classify: a new call that changes
# the disk would otherwise go unseen by the test variant, which wraps the
# "changes" lines of that list. objdump shows the import table; the calls of
# the delay-loaded libraries go through tables that dlltool makes and objdump
# does not read, so their names come from the link map.
# usage: cmake -DOBJDUMP=... -DPROGRAM=setup.exe -DMAP=setup.map -DLIST=platform_calls.txt -DSTAMP=file
#        -P check_platform_calls.cmake
cmake_policy(SET CMP0057 NEW)   # if(... IN_LIST ...)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [A-Za-z0-9_@?$]+" rows "${dump}")
set(imports "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE ".* " "" name "${row}")
  list(APPEND imports ${name})
endforeach()

file(READ ${MAP} map)
string(FIND "${map}" "Discarded input sections" end)
string(SUBSTRING "${map}" 0 ${end} members)
# A member of a delay-import library and the symbol that brought it in.
string(REGEX MATCHALL "/delayload/[^/\n]+/lib[a-z0-9_]+\\.a\\(delay_[a-z0-9_]+s[0-9]+\\.o\\)[ \t\n]+[^\n]*\\([^)\n]+\\)\n"
       delayed "${members}")
foreach(row IN LISTS delayed)
  string(REGEX REPLACE ".*\\(([^)\n]+)\\)\n$" "\\1" name "${row}")
  string(REGEX REPLACE "@[0-9]+$" "" name "${name}")
  list(APPEND imports ${name})
endforeach()
list(REMOVE_DUPLICATES imports)
list(LENGTH imports count)
if(count LESS 100)
  message(FATAL_ERROR "${PROGRAM}: only ${count} imports read; the check cannot read this program")
endif()

file(STRINGS ${LIST} lines REGEX "^(changes|reads) ")
set(known "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[a-z]+ ([^ @]+).*" "\\1" name "${line}")
  list(APPEND known ${name})
endforeach()
set(unknown "")
foreach(name IN LISTS imports)
  if(NOT name IN_LIST known)
    list(APPEND unknown ${name})
  endif()
endforeach()
if(unknown)
  list(JOIN unknown "\n  " names)
  message(FATAL_ERROR "${PROGRAM} calls what ${LIST} does not classify: add each as \"changes Name@bytes\" "
                      "(and wrap it in tests/support/end_after_change.cpp) or \"reads Name\":\n  ${names}")
endif()
file(WRITE ${STAMP} "${count} imports classified\n")

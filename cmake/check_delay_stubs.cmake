# Fails the build when the linker dropped a delay-import stub that the
# program still reaches through its import slot (an empty section is no stub): such a slot stays empty and
# the first call jumps to address 0. The link map lists dropped sections.
# usage: cmake -DMAP=program.map -DDIR=<folder of the delay-import libraries> -P check_delay_stubs.cmake
file(READ ${MAP} map)
string(FIND "${map}" "Discarded input sections" start)
string(FIND "${map}" "Memory Configuration" end)
if(start LESS 0 OR end LESS start)
  message(FATAL_ERROR "${MAP}: no list of discarded sections")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${map}" ${start} ${length} discarded)
# The folder as a literal inside the pattern.
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" dir_pattern "${DIR}")
string(REGEX MATCHALL "\\.text[ \t\n]+0x[0-9a-f]+[ \t]+0x0*[1-9a-f][0-9a-f]*[ \t]+${dir_pattern}/lib[a-z0-9_]+\\.a\\([^)]+\\)" dropped "${discarded}")
if(dropped)
  list(JOIN dropped "\n" lines)
  message(FATAL_ERROR "Delay-import stubs dropped by the linker (a system header declared the function "
                      "dllimport):\n${lines}")
endif()

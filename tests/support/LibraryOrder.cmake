# Checks the order of a program's needed libraries (readelf's dynamic section): the dynamic
# loader searches them in that order for every symbol each library binds at the start, so the ones
# that define most of them come first. Fails when a library of FIRST comes after any other library
# (a sanitizer's runtime, which must be first, aside), or is missing.
#
#   cmake -DREADELF=<program> -DPROGRAM=<file> -DFIRST=<soname|soname> -P LibraryOrder.cmake
foreach(variable READELF PROGRAM FIRST)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "LibraryOrder: ${variable} is not given")
  endif()
endforeach()
string(REPLACE "|" ";" first "${FIRST}")

execute_process(COMMAND "${READELF}" --dynamic "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "LibraryOrder: ${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" entries "${dynamic}")
set(needed)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" name "${entry}")
  if(NOT name MATCHES "^lib(a|t|ub|l)san\\.so")
    list(APPEND needed "${name}")
  endif()
endforeach()
list(LENGTH first count)
list(SUBLIST needed 0 ${count} leading)
if(NOT leading STREQUAL first)
  string(REPLACE ";" ", " shown "${needed}")
  string(REPLACE ";" ", " wanted "${first}")
  message(FATAL_ERROR "LibraryOrder: ${PROGRAM} needs ${shown}; the first should be ${wanted}")
endif()

# How Kavelo's trees are compiled and linked, apart from what the presets choose: what keeps the
# sanitizer builds (scripts/test) small and quick without changing what they check.

# The linker: mold when it is installed (scripts/setup installs it), else lld, else the compiler's
# own. Linking the sanitizer builds' test programs with GNU ld takes minutes of processor time.
set(KAVELO_LINKER "auto" CACHE STRING "Linker for -fuse-ld: auto (mold, then lld, when installed), mold, lld, gold, bfd or default")
set_property(CACHE KAVELO_LINKER PROPERTY STRINGS auto mold lld gold bfd default)
set(linker "${KAVELO_LINKER}")
if(linker STREQUAL "auto")
  set(linker default)
  foreach(candidate IN ITEMS mold lld)
    find_program(KAVELO_${candidate}_PROGRAM NAMES ${candidate} ld.${candidate})
    if(KAVELO_${candidate}_PROGRAM)
      set(linker ${candidate})
      break()
    endif()
  endforeach()
endif()
if(NOT linker STREQUAL "default")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${linker}" KAVELO_HAS_LINKER_${linker})
  if(NOT KAVELO_HAS_LINKER_${linker})
    message(FATAL_ERROR "KAVELO_LINKER: the compiler cannot link with ${linker}")
  endif()
  add_link_options(-fuse-ld=${linker})
endif()
message(STATUS "Kavelo links with: ${linker}")

# Sanitizer reports need a file and a line for each frame, nothing more: line tables instead of
# full debug information make the objects a fraction of the size and the build and the links
# quicker. (A debugger still steps by line; local variables are not described.)
set(line_tables_default OFF)
if(KAVELO_SANITIZE OR KAVELO_TSAN)
  set(line_tables_default ON)
endif()
option(KAVELO_LINE_TABLES "Debug information as line tables only (-g1); on in the sanitizer builds" ${line_tables_default})
if(KAVELO_LINE_TABLES)
  add_compile_options(-g1)
endif()

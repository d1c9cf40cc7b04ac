# Helpers shared by every Kavelo target.

# kavelo_warnings(<target>): the warning set for Kavelo's own code.
function(kavelo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
  if(KAVELO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kavelo_library(<name> <sources...>): a static library rooted at src/ for includes.
function(kavelo_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  kavelo_warnings(${name})
endfunction()

# kavelo_test(<name> SOURCES <files...> LIBS <targets...>): one GoogleTest executable,
# each test registered with ctest.
function(kavelo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KAVELO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  kavelo_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

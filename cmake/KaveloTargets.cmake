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

# kavelo_session_test(<name> SOURCES <files...> LIBS <targets...> [X11] [WINDOW_MANAGER] [TRAY]
#                     [DBUS] [MAIN <target>]): a GoogleTest executable with a QGuiApplication (its main comes from
# tests/support/GuiTestMain.cpp) whose every test runs in a private session of its own started by
# tests/support/x11-session: X11 an Xvfb display (Qt's xcb platform), WINDOW_MANAGER openbox,
# TRAY trayer, DBUS private session and system buses. Without options the test runs offscreen, and
# the machine's own buses are out of reach. A missing component fails the test. MAIN names another
# library with the main function (a QApplication's, for widgets such as the tray icon).
function(kavelo_session_test name)
  cmake_parse_arguments(ARG "X11;WINDOW_MANAGER;TRAY;DBUS" "MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN kavelo_gui_test_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_MAIN} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KAVELO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  kavelo_warnings(${name})
  set(session "${PROJECT_SOURCE_DIR}/tests/support/x11-session")
  if(ARG_X11)
    list(APPEND session --x11)
  endif()
  if(ARG_WINDOW_MANAGER)
    list(APPEND session --wm)
  endif()
  if(ARG_TRAY)
    list(APPEND session --tray)
  endif()
  if(ARG_DBUS)
    list(APPEND session --dbus)
  endif()
  list(APPEND session --)
  # gtest_discover_tests puts the target's emulator before every test command (and the listing).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${session}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

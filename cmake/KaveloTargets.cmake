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

# kavelo_test(<name> SOURCES <files...> LIBS <targets...> [MAIN <target>] [ENVIRONMENT <VAR=value>...]):
# one GoogleTest executable, run by ctest in a few shards (GoogleTest's own sharding: each shard is
# one process that runs every test whose index falls to it, so a test added to the program is run
# without any list to keep). Each shard is one ctest entry, "<name>.shard<i>", and writes its
# per-test results to <build>/test-results/<name>.shard<i>.xml; a failing test is named in the
# shard's output ("[  FAILED  ] Suite.Test", or the "[ RUN      ]" line it crashed in). The number
# of shards follows the program's size (its number of sources once every directory has added its
# own). MAIN names a library with the main function instead of GoogleTest's own (the QML view tests
# use kavelo_qml_test_main); ENVIRONMENT is set for every shard.
function(kavelo_test name)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_MAIN} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KAVELO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  kavelo_warnings(${name})
  if(KAVELO_SANITIZE)
    # A position-independent sanitizer program spends most of its start relocating itself; the
    # tests start one process per shard, so they link as plain executables.
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  set_property(TARGET ${name} PROPERTY KAVELO_TEST_ENVIRONMENT "${ARG_ENVIRONMENT}")
  set_property(TARGET ${name} PROPERTY KAVELO_TEST_MAIN ${ARG_MAIN})
  # Sources may still be added from other directories: count them once configuring is done.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL kavelo_add_test_shards [[${name}]])")
endfunction()

# kavelo_thread_tests(<program> <sources...> [LIBS <targets...>]): marks sources of a test program
# whose tests cross threads (work on other threads, completions posted from them, executors woken
# from them). Call it where the sources are added. Under KAVELO_TSAN (the tsan preset) each marked
# program is built from its marked sources only, with ThreadSanitizer; its ctest entries carry the
# label "threads", and the target kavelo_thread_tests builds them all. Unmarked programs are not
# built there. LIBS, when given, are all the libraries the marked sources need (besides
# GoogleTest): the program links them instead of its own, so that the tree builds no library the
# marked tests do not use (the calls may come from several places; the lists add up).
function(kavelo_thread_tests program)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  foreach(source IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY KAVELO_THREAD_TESTS_${program} "${path}")
  endforeach()
  if(ARG_LIBS)
    set_property(GLOBAL APPEND PROPERTY KAVELO_THREAD_TEST_LIBS_${program} ${ARG_LIBS})
  endif()
endfunction()

# The ctest entries of one test program (see kavelo_test).
function(kavelo_add_test_shards name)
  set(labels ${name})
  # A marked source must be one of the program's (a moved test takes its mark along).
  get_property(threaded GLOBAL PROPERTY KAVELO_THREAD_TESTS_${name})
  get_target_property(directory ${name} SOURCE_DIR)
  get_target_property(sources ${name} SOURCES)
  set(paths "")
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${directory}")
    list(APPEND paths "${path}")
  endforeach()
  foreach(source IN LISTS threaded)
    if(NOT source IN_LIST paths)
      message(FATAL_ERROR "kavelo_thread_tests: ${source} is not a source of ${name}")
    endif()
  endforeach()
  if(KAVELO_TSAN)
    if(NOT threaded)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    set_property(TARGET ${name} PROPERTY SOURCES ${threaded})
    get_property(libraries GLOBAL PROPERTY KAVELO_THREAD_TEST_LIBS_${name})
    if(libraries)
      get_target_property(main ${name} KAVELO_TEST_MAIN)
      set_property(TARGET ${name} PROPERTY LINK_LIBRARIES ${libraries} ${main} GTest::gtest GTest::gmock)
    endif()
    add_dependencies(kavelo_thread_tests ${name})
    list(APPEND labels threads)
  endif()
  get_target_property(sources ${name} SOURCES)
  list(LENGTH sources count)
  math(EXPR shards "(${count} + 2) / 3")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER 8)
    set(shards 8)
  endif()
  set(results ${PROJECT_BINARY_DIR}/test-results)
  get_target_property(environment ${name} KAVELO_TEST_ENVIRONMENT)
  get_target_property(session ${name} KAVELO_TEST_SESSION)
  get_target_property(serial ${name} KAVELO_TEST_SERIAL)
  if(NOT environment)
    set(environment "")
  endif()
  if(NOT session)
    set(session "")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${name}.shard${index})
    add_test(NAME ${test} COMMAND ${session} $<TARGET_FILE:${name}> --gtest_output=xml:${results}/${test}.xml)
    set_tests_properties(${test} PROPERTIES
      # The program's caches (the library's index) go to the build tree, never the person's.
      ENVIRONMENT "${environment};XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>
      LABELS "${labels}")
    if(serial)
      set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()

# kavelo_session_test(<name> SOURCES <files...> LIBS <targets...> [X11] [WINDOW_MANAGER] [TRAY]
#                     [DBUS] [SERIAL] [MAIN <target>] [ENVIRONMENT <VAR=value>...]): a GoogleTest
# executable with a QGuiApplication (its main comes from tests/support/GuiTestMain.cpp), sharded as
# kavelo_test's, whose every shard runs in a private session of its own started by
# tests/support/x11-session: X11 an Xvfb display (Qt's xcb platform), WINDOW_MANAGER openbox,
# TRAY trayer, DBUS private session and system buses. The tests of one shard share its session (the
# session's start is paid once per shard, not once per test), so each test leaves the session as it
# found it: its windows closed, its names released, its grabs ungrabbed. Without options the tests
# run offscreen, and the machine's own buses are out of reach. A missing component fails the shard.
# MAIN names another library with the main function (a QApplication's, for widgets such as the tray
# icon). SERIAL runs its shards while no other test runs (a whole program driven by synthetic input
# and real time-outs must not share the cores with the rest of the suite).
function(kavelo_session_test name)
  cmake_parse_arguments(ARG "X11;WINDOW_MANAGER;TRAY;DBUS;SERIAL" "MAIN" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN kavelo_gui_test_main)
  endif()
  kavelo_test(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} MAIN ${ARG_MAIN} ENVIRONMENT ${ARG_ENVIRONMENT})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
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
  set_target_properties(${name} PROPERTIES KAVELO_TEST_SESSION "${session}" KAVELO_TEST_SERIAL ${ARG_SERIAL})
endfunction()

# Runs the QML compiler (qmlcachegen) over a QML module's files with the import paths the build
# gives it, and fails where the compiler cannot import a module or find a type: every binding and
# function that touches them would be compiled to byte code only, and left to the interpreter (and
# its JIT) at run time, where the rest runs as compiled C++.
#
#   cmake -DQMLCACHEGEN=<program> -DIMPORT_PATHS=<a|b> -DQMLDIR=<the module's qmldir>
#         -DRESOURCES=<a|b> -DFILES=<a|b> -DWORK=<scratch folder> -P QmlCompilerImports.cmake
#
# Lists are separated by '|'.
foreach(variable QMLCACHEGEN QMLDIR FILES WORK)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "QmlCompilerImports: ${variable} is not given")
  endif()
endforeach()

string(REPLACE "|" ";" import_paths "${IMPORT_PATHS}")
string(REPLACE "|" ";" resources "${RESOURCES}")
string(REPLACE "|" ";" files "${FILES}")

set(arguments --bare)
foreach(path IN LISTS import_paths)
  if(NOT path STREQUAL "")
    list(APPEND arguments -I "${path}")
  endif()
endforeach()
list(APPEND arguments -i "${QMLDIR}")
foreach(resource IN LISTS resources)
  if(NOT resource STREQUAL "")
    list(APPEND arguments --resource "${resource}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${WORK}")
set(failures "")
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME_WE)
  # The compiler's warnings about what it cannot compile are logged in this category.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_LOGGING_RULES=qt.qml.compiler.aot.warning=true
      "${QMLCACHEGEN}" ${arguments} -o "${WORK}/${name}.cpp" "${file}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(APPEND failures "${file}: qmlcachegen failed (${status})\n${output}\n")
    continue()
  endif()
  string(REGEX MATCHALL "Warning: [^\n]*(Failed to import|was not found)[^\n]*" unresolved "${output}")
  if(unresolved)
    list(JOIN unresolved "\n  " lines)
    string(APPEND failures "${file}:\n  ${lines}\n")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "The QML compiler does not see every module and type these files use:\n${failures}")
endif()
list(LENGTH files count)
message(STATUS "${count} files: the QML compiler resolves every import and type")

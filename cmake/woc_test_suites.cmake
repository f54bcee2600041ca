# Registers a GoogleTest executable with ctest as one test per test suite: "<executable>.<Suite>"
# runs every case of that suite in one process. A process per case spent most of the run starting
# processes (the sanitized libraries, a QApplication and a home folder of its own for each of some
# four thousand cases); a suite's cases share their fixtures' way of working and run together in
# the test executable anyway when it is run by hand. A suite that fails names its failing cases in
# its output.
#
# The suites are listed after each link of the executable (its --gtest_list_tests), as
# gtest_discover_tests does, so adding a test needs no configure.

set(WOC_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/woc_add_test_suites.cmake")

# woc_add_test_suites(TARGET [TIMEOUT seconds] [ENVIRONMENT var=value...])
function(woc_add_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 1500)
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "PREFIX=${target}"
            -D "CTEST_FILE=${ctest_file}"
            -D "TIMEOUT=${ARG_TIMEOUT}"
            -D "ENVIRONMENT=${ARG_ENVIRONMENT}"
            -P "${WOC_TEST_SUITES_SCRIPT}"
    VERBATIM)
  # ctest reads the list when it runs; until the first build it is missing and ctest says so.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

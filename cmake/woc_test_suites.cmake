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

# ctest starts the costliest entries first, so that on two cores no long one starts last while the
# other core idles; it learns an entry's time only when no COST is given, and a fresh clone (CI)
# has learnt none. The cost is the entry's seconds on two cores as tests/test_seconds.txt lists
# them (scripts/test-seconds writes it from a run); an entry not listed costs its case count.
set(WOC_TEST_SECONDS_FILE "${PROJECT_SOURCE_DIR}/tests/test_seconds.txt")

# The listed seconds of the entry `name` into `out` (empty when it is not listed).
function(woc_test_seconds name out)
  file(STRINGS "${WOC_TEST_SECONDS_FILE}" lines REGEX "^[^#]")
  set(seconds "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) +([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL name)
      set(seconds "${CMAKE_MATCH_2}")
      break()
    endif()
  endforeach()
  set(${out} "${seconds}" PARENT_SCOPE)
endfunction()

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
            -D "SECONDS_FILE=${WOC_TEST_SECONDS_FILE}"
            -P "${WOC_TEST_SUITES_SCRIPT}"
    VERBATIM)
  # ctest reads the list when it runs; until the first build it is missing and ctest says so.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

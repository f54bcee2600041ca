# Run after a test executable is linked (see woc_test_suites.cmake): lists its suites and writes the
# ctest file that registers one test per suite.
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with a dot ("Suite." or "Prefix/Suite.",
  # perhaps followed by a comment naming a type parameter); case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()
# The measured seconds of the entries (see woc_test_suites.cmake).
if(SECONDS_FILE AND EXISTS "${SECONDS_FILE}")
  file(STRINGS "${SECONDS_FILE}" timed REGEX "^${PREFIX}[.]")
  foreach(line IN LISTS timed)
    if(line MATCHES "^${PREFIX}[.]([^ ]+) +([0-9]+)$")
      set("seconds_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()
set(script "")
foreach(suite IN LISTS suites)
  # Costlier suites start first: the measured seconds, else the case count.
  set(cost "${cases_${suite}}")
  if(DEFINED "seconds_${suite}")
    set(cost "${seconds_${suite}}")
  endif()
  # The editor's sweeps run one at a time: each saves, reads back and undoes whole documents at
  # every step, and seven of them side by side took three to six times as long each as alone.
  set(lock "")
  if(suite MATCHES "^EditorSweep")
    set(lock " RESOURCE_LOCK editor_sweep")
  endif()
  string(APPEND script
    "add_test([==[${PREFIX}.${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${PREFIX}.${suite}]==] PROPERTIES TIMEOUT ${TIMEOUT}"
    " COST ${cost}${lock} ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite")
endif()
file(WRITE "${CTEST_FILE}" "${script}")

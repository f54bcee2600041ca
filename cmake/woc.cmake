# Shared build rules of the project's own targets.

# Warnings and sanitizers for a target of ours (never for third-party code).
function(woc_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  if(WOC_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(WOC_SANITIZE)
    # The null and alignment checks guard every memory access and made the build a third slower:
    # a null pointer used is the address sanitizer's report anyway, and this machine reads
    # misaligned data.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize=null,alignment
      -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(WOC_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
    # A child started on the parent's memory (QProcess) is no fork to the tool: see the file.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/tsan_shared_memory_clone.cpp")
    endif()
  endif()
endfunction()

# A program of tools/ that a person runs by hand (a writer of the demo data, a picture to look
# at): no test runs it, its regenerate_ or _png target builds it when asked. The build compiles it
# with everything only so that it keeps compiling, which a two-core machine cannot spare the time
# for (scripts/test turns this off there).
option(WOC_BUILD_HAND_TOOLS "Build the tools run by hand with everything" ON)
function(woc_add_hand_tool target)
  add_executable(${target} ${ARGN})
  if(NOT WOC_BUILD_HAND_TOOLS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()

# A unity build compiles each target's sources in batches: the headers every file includes (Qt,
# the project's own) are read once per batch instead of once per file, which is most of a clean
# build's time. Files go together only where they define no name of internal linkage twice
# (cmake/unity_groups.py); a target's batches are worked out again at every configure.
option(WOC_UNITY_BUILD "Compile the project's libraries and tests in batches of sources" OFF)
# The unity batches and the header checks' launcher are worked out by Python scripts.
# Version managers (pyenv) put a shell script in front of the interpreter that costs a third of a
# second of CPU on each of the hundreds of header checks: the build calls the interpreter itself.
if(NOT DEFINED CACHE{Python3_EXECUTABLE})
  find_program(WOC_PYTHON_LAUNCHER NAMES python3)
  if(WOC_PYTHON_LAUNCHER)
    execute_process(COMMAND "${WOC_PYTHON_LAUNCHER}" -c "import sys; print(sys.executable)"
      OUTPUT_VARIABLE interpreter OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(status EQUAL 0 AND EXISTS "${interpreter}")
      set(Python3_EXECUTABLE "${interpreter}" CACHE FILEPATH "The Python interpreter the build runs")
    endif()
  endif()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(woc_unity_build target batch_size)
  if(NOT WOC_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc)$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
      list(APPEND files "${path}")
    endif()
  endforeach()
  if(NOT files)
    return()
  endif()
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/unity_groups.py"
      "--cache=${PROJECT_BINARY_DIR}/unity_header_names.json" ${batch_size} ${files}
    OUTPUT_VARIABLE groups RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The unity batches of ${target} could not be worked out")
  endif()
  string(REPLACE "\n" ";" groups "${groups}")
  foreach(entry IN LISTS groups)
    if(entry MATCHES "^([0-9]+)[|](.*)$")
      set_source_files_properties("${CMAKE_MATCH_2}" TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP "${target}_${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# One library per subsystem folder. Every .cpp/.h below the folder belongs to it, so adding a
# unit needs no edit here. With WOC_SHARED_LIBS each is a shared library, so the many programs,
# tests and benchmarks of a sanitized build do not each hold a copy of them.
function(woc_add_subsystem_library target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(WOC_SHARED_LIBS AND NOT WOC_FUZZ)
    add_library(${target} SHARED ${sources})
    # Once the folder named the library's own libraries (in its scope, where they are known).
    # (A deferred call reads its arguments when it runs: the name goes in as text now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL woc_share_private_links [[${target}]])")
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  woc_target_defaults(${target})
  if(WOC_SANITIZE OR WOC_FUZZ)
    # Everything that links a sanitized library must link the runtime too.
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
  if(WOC_SANITIZE_THREAD)
    target_link_options(${target} INTERFACE -fsanitize=thread)
  endif()
  woc_add_header_check(${target})
  woc_unity_build(${target} 16)
endfunction()

# A shared library does not hand its private libraries on: programs and tests that call those
# directly (as a static library allows) link them as well. Link only: no compile flag changes.
function(woc_share_private_links target)
  get_target_property(deps ${target} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep AND NOT dep MATCHES "^woc_")
      target_link_libraries(${target} INTERFACE "$<LINK_ONLY:${dep}>")
    endif()
  endforeach()
endfunction()

# Every header of a subsystem compiles on its own: one generated unit per header includes it
# (twice, so a missing include guard shows too). The object library is part of the normal
# build, so `scripts/test` fails on a header that needs an include it does not make.
option(WOC_HEADER_CHECK "Compile every header of the project's libraries on its own" ON)
function(woc_add_header_check library)
  if(NOT WOC_HEADER_CHECK)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(units)
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER "${header}" id)
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/header_check/${id}.cpp")
    set(text "#include \"${header}\"\n#include \"${header}\"\n")
    # Written only when it changes, so a new configure does not rebuild every unit.
    if(EXISTS "${unit}")
      file(READ "${unit}" old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL text)
      file(WRITE "${unit}" "${text}")
    endif()
    list(APPEND units "${unit}")
  endforeach()
  if(NOT units)
    return()
  endif()
  add_library(${library}_headers OBJECT ${units})
  set_target_properties(${library}_headers PROPERTIES AUTOMOC OFF
    CXX_COMPILER_LAUNCHER "${Python3_EXECUTABLE};${PROJECT_SOURCE_DIR}/cmake/header_check_compile.py")
  # The library's include folders, definitions and the libraries its headers name.
  target_link_libraries(${library}_headers PRIVATE ${library})
  woc_target_defaults(${library}_headers)
endfunction()

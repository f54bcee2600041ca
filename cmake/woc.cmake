# Shared build rules of the project's own targets.

# Warnings and sanitizers for a target of ours (never for third-party code).
function(woc_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  if(WOC_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(WOC_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# One static library per subsystem folder. Every .cpp/.h below the folder belongs to it,
# so adding a unit needs no edit here.
function(woc_add_subsystem_library target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  woc_target_defaults(${target})
  if(WOC_SANITIZE)
    # Everything that links a sanitized library must link the runtime too.
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
  if(WOC_SANITIZE_THREAD)
    target_link_options(${target} INTERFACE -fsanitize=thread)
  endif()
endfunction()

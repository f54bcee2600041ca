# Runs the layering check on the small tree in tests/fixtures/layering and expects it to fail
# with exactly the faults planted there, and to leave the legal includes alone.
#   cmake -DCHECK=<layer_check> -DTREE=<tree> -P expect_back_edges.cmake
execute_process(COMMAND "${CHECK}" "${TREE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "the check should fail with 1 on the planted back edges; it gave '${rc}'")
endif()
set(expected
  "foundation/ui/widget.h:4: includes \"imaging/files/picture.h\"; imaging/files comes after foundation/ui"
  "foundation/text/text.cpp:3: includes \"../ui/widget.h\"; foundation/ui comes after foundation/text"
  "model/layout/engine.h:4: includes \"imaging/files/picture.h\"; imaging/files is not among the folders model/layout may use"
  "imaging/stray/loose.h: its folder is not in layers.txt"
  "4 include(s) against the layer order")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the check's report: ${line}")
  endif()
endforeach()
foreach(legal IN ITEMS "picture.h:" "page.h:" "widget.h:2:" "engine.h:2:")
  string(FIND "${out}" "${legal}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check reported a legal include: ${legal}")
  endif()
endforeach()

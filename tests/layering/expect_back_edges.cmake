# Runs the layering check on the small tree in tests/fixtures/layering and expects it to fail
# with exactly the faults planted there, and to leave the legal includes and bodies alone.
#   cmake -DCHECK=<layer_check> -DTREE=<tree> -P expect_back_edges.cmake
execute_process(COMMAND "${CHECK}" "${TREE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "the check should fail with 1 on the planted back edges; it gave '${rc}'")
endif()
set(expected
  "foundation/ui/widget.h:4: includes \"imaging/files/picture.h\"; imaging/files comes after foundation/ui"
  "foundation/text/text.cpp:3: includes \"../ui/widget.h\"; foundation/ui comes after foundation/text"
  # A project header in angle brackets.
  "foundation/text/angle.h:3: includes <imaging/files/picture.h>; imaging/files comes after foundation/text"
  "model/layout/engine.h:4: includes \"imaging/files/picture.h\"; imaging/files is not among the folders model/layout may use"
  "imaging/stray/loose.h: its folder is not in layers.txt"
  # A body placed above its class's layer, and a known exception that no longer applies.
  "imaging/files/picture.cpp:14: defines a member of TWidget, declared in an earlier layer than imaging/files"
  "layers.txt: known-body imaging/files/picture.cpp TGone is no longer needed"
  "7 fault(s) against the layer order")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the check's report: ${line}")
  endif()
endforeach()
# Legal: includes down the order, <string>, the two folders of one layer including each other,
# a member defined in its own layer, calls and comments naming an earlier class's member, and
# the listed known exception.
foreach(legal IN ITEMS "picture.h:" "page.h:" "book.h:" "book.cpp:" "known.cpp:" "widget.h:2:" "engine.h:2:"
                       "angle.h:4:" "picture.cpp:3:" "picture.cpp:4:" "picture.cpp:6:" "picture.cpp:10:")
  string(FIND "${out}" "${legal}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check reported a legal line: ${legal}")
  endif()
endforeach()

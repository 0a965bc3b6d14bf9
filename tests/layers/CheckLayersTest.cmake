# The layer check on small trees of one source each: a table of includes it must refuse and
# includes it must let pass.
# Run as: cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P CheckLayersTest.cmake

# file;include line;expected (refused or passes)
set(_cases
  "src/link/Shared.h|#include \"link/../titles/SlotCheck.h\"|refused"
  "src/link/Shared.h|#include \"../titles/SlotCheck.h\"|refused"
  "src/link/Shared.h|#include \"./../titles/SlotCheck.h\"|refused"
  "src/link/Shared.h|#include <link/../titles/SlotCheck.h>|refused"
  "src/link/Shared.h|#include \"titles/SlotCheck.h\"|refused"
  "src/link/Shared.h|#  include <panel/ControlTab.h>|refused"
  "src/link/Shared.h|#include \"sim/ChangerModel.h\"|refused"
  "src/link/Shared.h|#include \"link/../../src/frame/Boxes.h\"|refused"
  "sim/ChangerModel.cpp|#include \"link/../frame/Boxes.h\"|refused"
  "sim/ChangerModel.cpp|#include \"../src/titles/SlotCheck.h\"|refused"
  "src/link/Shared.h|#include \"link/DiscTypes.h\"|passes"
  "src/link/Shared.h|#include \"frame/../link/DiscTypes.h\"|passes"
  "src/link/Shared.h|#include \"../platform/Timer.h\"|passes"
  "src/link/Shared.h|#include <QString>|passes"
  "src/titles/SlotCheck.cpp|#include \"link/../store/TitleFile.h\"|passes"
  "src/panel/ControlTab.cpp|#include \"titles/SlotCheck.h\"|passes"
  "sim/ChangerModel.cpp|#include \"link/Shared.h\"|passes"
  "sim/ChangerModel.cpp|#include \"sim/ChangerModel.h\"|passes"
)

set(_failed "")
set(_n 0)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _file)
  list(GET _fields 1 _include)
  list(GET _fields 2 _expected)
  math(EXPR _n "${_n} + 1")
  set(_root "${WORK}/case${_n}")
  file(REMOVE_RECURSE "${_root}")
  file(WRITE "${_root}/${_file}" "#pragma once\n\n${_include}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${_root} -DSTAMP=${_root}/stamp -P "${CHECK}"
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(_expected STREQUAL "refused")
    string(FIND "${_out}" "${_file}: ${_include}" _named)
    if(_result EQUAL 0 OR _named EQUAL -1)
      string(APPEND _failed "\n  not refused as it should be: ${_file}: ${_include}\n${_out}")
    endif()
  elseif(NOT _result EQUAL 0 OR NOT EXISTS "${_root}/stamp")
    string(APPEND _failed "\n  refused, though it keeps to the layers: ${_file}: ${_include}\n${_out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

if(_failed)
  message(FATAL_ERROR "The layer check went wrong:${_failed}")
endif()
message(STATUS "The layer check judged ${_n} includes right")

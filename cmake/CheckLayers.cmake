# Fails when a source includes a header of a layer above its own. The layers, lowest first:
# platform, store, link, frame, titles, panel, app. The simulator sits beside them and may
# use platform, store and link (the ids it shares with the program); no program source
# includes sim/.
# Run as: cmake -DROOT=<source dir> -DSTAMP=<file> -P CheckLayers.cmake
set(_layers platform store link frame titles panel app)
set(_bad "")

function(_check_file file allowed)
  file(STRINGS "${file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
  foreach(_line IN LISTS _lines)
    string(REGEX MATCH "\"([a-z]+)/" _m "${_line}")
    set(_dir "${CMAKE_MATCH_1}")
    list(FIND allowed "${_dir}" _ok)
    if(_ok EQUAL -1)
      file(RELATIVE_PATH _rel "${ROOT}" "${file}")
      set(_bad "${_bad}\n  ${_rel}: ${_line}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(_allowed "")
foreach(_layer IN LISTS _layers)
  list(APPEND _allowed ${_layer})
  file(GLOB _files "${ROOT}/src/${_layer}/*.cpp" "${ROOT}/src/${_layer}/*.h")
  foreach(_f IN LISTS _files)
    _check_file("${_f}" "${_allowed}")
  endforeach()
endforeach()

file(GLOB _sim "${ROOT}/sim/*.cpp" "${ROOT}/sim/*.h")
foreach(_f IN LISTS _sim)
  _check_file("${_f}" "platform;store;link;sim")
endforeach()

if(_bad)
  message(FATAL_ERROR "Includes against the layer order (platform, store, link, frame, titles, panel, app; sim beside):${_bad}")
endif()
file(TOUCH "${STAMP}")

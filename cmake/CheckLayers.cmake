cmake_minimum_required(VERSION 3.25)
# cmake -DROOT=<source dir> -P CheckLayers.cmake
# Fails when a source file includes a header of a layer above its own. The build already refuses
# most of these (each library sees only the include roots of the libraries it links); this also
# catches the ones that would slip through a test or tool that sees every root.
#
# Each rule: a folder and the folders its files may include from.
set(_rules
  "platform/foundation|platform/foundation"
  "platform/graphics|platform/foundation platform/graphics"
  "platform/geo|platform/foundation platform/geo"
  "platform/ui|platform"
  "platform/map|platform"
  "platform/services|platform"
  "core|core platform/foundation platform/graphics platform/geo"
  "ui|ui core platform"
  "map|map ui core platform"
  "detail|detail ui core platform"
  "screens|screens ui core platform"
)
set(_layers platform core ui map detail screens app tools tests)

set(_failures 0)
foreach(_rule IN LISTS _rules)
  string(REPLACE "|" ";" _parts "${_rule}")
  list(GET _parts 0 _folder)
  list(GET _parts 1 _allowed)
  separate_arguments(_allowed)
  file(GLOB_RECURSE _files ${ROOT}/${_folder}/*.h ${ROOT}/${_folder}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z_]+)/")
    foreach(_line IN LISTS _includes)
      string(REGEX MATCH "[\"<]([^\">]+)[\">]" _m "${_line}")
      set(_path "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[^/]+" _top "${_path}")
      if(NOT _top IN_LIST _layers)
        continue() # a library's own header (<QtCore/...>, <gtest/...>)
      endif()
      set(_ok FALSE)
      foreach(_prefix IN LISTS _allowed)
        string(FIND "${_path}" "${_prefix}/" _at)
        if(_at EQUAL 0)
          set(_ok TRUE)
        endif()
      endforeach()
      if(NOT _ok)
        file(RELATIVE_PATH _rel ${ROOT} ${_file})
        message("${_rel}: includes ${_path}, which lies above ${_folder}")
        math(EXPR _failures "${_failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} include(s) run up a layer")
endif()
message("Every include points down a layer")

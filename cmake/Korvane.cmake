# korvane_layer(<target> DIRS <folder>... [LIBS ...] [WIDGET_FREE])
# Builds one static library from every source below the given folders (relative to the project
# root). Sources are found by glob (re-checked at build time), so adding a file needs no edit of a
# shared list.
#
# Each library exports only its own include root: a folder in the build tree that holds the
# library's source folders under their project paths (as symbolic links), so "core/feed/X.h" is
# found by the libraries that link korvane_core and by nothing below it. An include that runs up
# a layer does not compile.
function(korvane_layer target)
  cmake_parse_arguments(KL "WIDGET_FREE" "" "DIRS;LIBS" ${ARGN})
  set(_srcs)
  set(_root ${PROJECT_BINARY_DIR}/include-roots/${target})
  foreach(_dir IN LISTS KL_DIRS)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${_dir}/*.cpp ${PROJECT_SOURCE_DIR}/${_dir}/*.h
         ${PROJECT_SOURCE_DIR}/${_dir}/*.qrc)
    list(APPEND _srcs ${_found})
    get_filename_component(_parent ${_root}/${_dir} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    if(NOT EXISTS ${_root}/${_dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${_dir} ${_root}/${_dir} SYMBOLIC)
    endif()
  endforeach()
  if(NOT _srcs)
    set(_srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${_root})
  target_link_libraries(${target} PUBLIC ${KL_LIBS})
  target_compile_definitions(${target} PUBLIC
      KORVANE_SOURCE_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources"
      KORVANE_VERSION="${PROJECT_VERSION}")
  if(KL_WIDGET_FREE)
    korvane_build_speed(${target} WIDGET_FREE)
  else()
    korvane_build_speed(${target})
  endif()
endfunction()

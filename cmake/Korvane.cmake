# korvane_layer(<target> [LIBS ...])
# Builds one static library from every source below the calling folder. Sources are found by
# glob (re-checked at build time), so adding a file needs no edit of a shared list.
function(korvane_layer target)
  cmake_parse_arguments(KL "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT _srcs)
    set(_srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${KL_LIBS})
  target_compile_definitions(${target} PUBLIC
      KORVANE_SOURCE_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources"
      KORVANE_VERSION="${PROJECT_VERSION}")
  korvane_build_speed(${target})
endfunction()

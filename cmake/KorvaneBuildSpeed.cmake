# Build speed: precompiled headers and unity builds for Korvane's libraries and test programs.
#
#   korvane_build_speed(<target> [TEST] [WIDGET_FREE])
#
# Call it once for every library (korvane_layer does) and every test program (korvane_add_test
# does, with TEST). KORVANE_PCH and KORVANE_UNITY (top-level options) turn each part off.
#
# Precompiled headers: the Qt and standard headers most sources use are compiled once per build
# folder, in the target korvane_pch (libraries) and korvane_test_pch (the same plus GoogleTest and
# GoogleMock, for test programs); every other target reuses that compiled header. GCC checks
# that a reused header fits (same -O, -g, -f and sanitizer flags, which are global here, and no
# macro the header reads defined differently) and falls back to reading the headers as text if
# not; -Winvalid-pch warns when that happens. Qt Test's headers stay out: they read
# QT_TESTCASE_BUILDDIR, which differs between test programs.
#
# Unity builds: a target's sources are compiled in batches of KORVANE_UNITY_BATCH_SIZE files
# per translation unit. A source that cannot share a translation unit (say, two files define
# the same name in an anonymous namespace) is left out with
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# (korvane_add_test's UNITY_EXCLUDE does that for test sources). Fuzzing builds
# (KORVANE_FUZZ) are not unity builds.

# Linker: mold, else lld, where the compiler can use one (KORVANE_LINKER names another, or
# "default" for the compiler's own). The GNU linker takes several seconds for each test program
# and benchmark of a build; mold and lld take well under one.
set(KORVANE_LINKER "" CACHE STRING "Linker for -fuse-ld (empty: mold, else lld, else the compiler's own)")
include(CheckLinkerFlag)
if(KORVANE_LINKER STREQUAL "")
  set(_linkers mold lld)
elseif(KORVANE_LINKER STREQUAL "default")
  set(_linkers)
else()
  set(_linkers ${KORVANE_LINKER})
endif()
foreach(_linker IN LISTS _linkers)
  check_linker_flag(CXX "-fuse-ld=${_linker}" KORVANE_HAVE_LD_${_linker})
  if(KORVANE_HAVE_LD_${_linker})
    add_link_options(-fuse-ld=${_linker})
    message(STATUS "Linking with ${_linker}")
    break()
  endif()
endforeach()

set(KORVANE_CORE_PCH_HEADERS
    # standard library
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <functional> <limits> <map>
    <memory> <mutex> <optional> <string> <string_view> <thread> <unordered_map> <utility>
    <vector>
    # Qt Core
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
    <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMutex> <QObject>
    <QPointer> <QPointF> <QRectF> <QString> <QStringList> <QThread> <QTimer> <QUrl> <QVariant>)
set(KORVANE_PCH_HEADERS ${KORVANE_CORE_PCH_HEADERS}
    # Qt Gui and Widgets
    <QColor> <QEvent> <QFont> <QFontMetricsF> <QImage> <QMouseEvent> <QPainter> <QPainterPath>
    <QApplication> <QWidget>)
set(KORVANE_TEST_PCH_HEADERS ${KORVANE_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# The compiled-header hosts: empty object libraries with the Qt modules whose headers the list
# names, so that their compile flags match every library's.
if(KORVANE_PCH)
  # The widget-free layers (platform foundation, graphics and geo, core, the simulator) get a
  # header of Qt Core and the standard library only, so that a widget type they use without
  # linking Qt Widgets still fails to compile.
  add_library(korvane_core_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/empty.cpp)
  target_link_libraries(korvane_core_pch PRIVATE Qt6::Core)
  target_precompile_headers(korvane_core_pch PRIVATE ${KORVANE_CORE_PCH_HEADERS})
  add_library(korvane_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/empty.cpp)
  target_link_libraries(korvane_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  target_precompile_headers(korvane_pch PRIVATE ${KORVANE_PCH_HEADERS})
  if(KORVANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    add_library(korvane_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/empty.cpp)
    target_link_libraries(korvane_test_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets
                          GTest::gtest GTest::gmock)
    target_precompile_headers(korvane_test_pch PRIVATE ${KORVANE_TEST_PCH_HEADERS})
    set_target_properties(korvane_test_pch PROPERTIES AUTOMOC OFF)
  endif()
  # The hosts have no class for moc; an empty moc file would cost as long as loading the header.
  set_target_properties(korvane_core_pch korvane_pch PROPERTIES AUTOMOC OFF)
endif()

function(korvane_build_speed target)
  cmake_parse_arguments(KBS "TEST;WIDGET_FREE" "" "" ${ARGN})
  if(KORVANE_PCH)
    if(KBS_TEST)
      # Clang, unlike GCC, refuses a compiled header made with a macro defined differently on
      # the command line, and every test program has its own QT_TESTCASE_BUILDDIR.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_precompile_headers(${target} REUSE_FROM korvane_test_pch)
      else()
        target_precompile_headers(${target} PRIVATE ${KORVANE_TEST_PCH_HEADERS})
      endif()
      # Few test programs have a class for moc, so their moc file is nearly always empty, and
      # reading the 200 MB compiled header would take most of a compiler's three seconds on it.
      set_source_files_properties(
          ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    elseif(KBS_WIDGET_FREE)
      target_precompile_headers(${target} REUSE_FROM korvane_core_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM korvane_pch)
    endif()
  endif()
  # The fuzz targets compile some library sources again, instrumented, and link the library for
  # the rest: a unity object would bring a second copy of those sources along.
  if(KORVANE_UNITY AND NOT KORVANE_FUZZ)
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH_SIZE})
    # GCC takes the sources a unity file includes for headers, and warns about every class there
    # that uses a type from an anonymous namespace; in a source of its own that is not a fault.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

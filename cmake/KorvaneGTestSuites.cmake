# Run by CTest when it starts (see korvane_add_test in tests/CMakeLists.txt): lists the cases of
# one GoogleTest program and writes its CTest tests to CTEST_FILE:
#   - one test per suite, named "<suite>.*", which runs the suite's cases in one process;
#   - for the suites in ISOLATED_SUITES ("*" for all), one test per case, named
#     "<suite>.<case>", each in a process of its own.
# SUITE_COST, when set, is every test's CTest COST: CTest starts the costliest tests first when it
# has no timings of earlier runs (a fresh build folder), so that a long test does not start last
# and keep the run waiting for it alone.
# A failing case is named in the output of its test: GoogleTest ends with "[  FAILED  ]" lines.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

execute_process(
    COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    TIMEOUT 60
    OUTPUT_VARIABLE _output
    ERROR_VARIABLE _errors
    RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${_result}):\n${_output}\n${_errors}")
endif()

set(_properties "ENVIRONMENT QT_QPA_PLATFORM=offscreen")
if(SUITE_COST)
  string(APPEND _properties " COST ${SUITE_COST}")
endif()
set(_script "")
set(_suite "")
set(_isolated FALSE)
string(REPLACE ";" "\\;" _output "${_output}")
string(REPLACE "\n" ";" _lines "${_output}")
foreach(_line IN LISTS _lines)
  # A suite line starts in the first column ("Suite." or "Prefix/Suite.  # TypeParam = int");
  # its case lines follow, indented ("  Case" or "  Case/0  # GetParam() = 1").
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(_suite "${CMAKE_MATCH_1}")
    if(ISOLATED_SUITES STREQUAL "*" OR _suite IN_LIST ISOLATED_SUITES)
      set(_isolated TRUE)
    else()
      set(_isolated FALSE)
      set(_name "${_suite}.*")
      string(APPEND _script
          "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_name}]==])\n"
          "set_tests_properties([==[${_name}]==] PROPERTIES ${_properties} TIMEOUT 600)\n")
      if(_suite MATCHES "(^|/)DISABLED_")
        string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
  elseif(_isolated AND _line MATCHES "^  ([A-Za-z0-9_/]+)")
    set(_name "${_suite}.${CMAKE_MATCH_1}")
    string(APPEND _script
        "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_name}]==])\n"
        "set_tests_properties([==[${_name}]==] PROPERTIES ${_properties} TIMEOUT 120"
        " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    if(_name MATCHES "(^|[./])DISABLED_")
      string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endif()
endforeach()
if(_script STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test:\n${_output}")
endif()
file(WRITE "${CTEST_FILE}" "${_script}")
cmake_policy(POP)

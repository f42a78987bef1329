# Run by ctest at start-up: registers one test per GoogleTest suite of a test
# program, so that each suite runs as one process (a process per test case
# costs far more in start-up than the cases themselves).
# In: CV_SUITE_EXE, CV_SUITE_PREFIX, CV_SUITE_ENV (a list of NAME=value), and
# CV_SUITE_RUNNER (a list: the program that runs the test program, such as
# node for a WebAssembly build; empty to run it directly).
foreach(pair IN LISTS CV_SUITE_ENV)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
if(NOT EXISTS "${CV_SUITE_EXE}")
  add_test("${CV_SUITE_PREFIX}_NOT_BUILT" "${CV_SUITE_EXE}")
  return()
endif()
execute_process(COMMAND ${CV_SUITE_RUNNER} "${CV_SUITE_EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  # Registered so that the failure shows in the run instead of a silent gap.
  add_test("${CV_SUITE_PREFIX}_LISTING_FAILED" ${CV_SUITE_RUNNER} "${CV_SUITE_EXE}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with a dot (a type parameter may follow).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${CV_SUITE_PREFIX}.${suite}" ${CV_SUITE_RUNNER} "${CV_SUITE_EXE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${CV_SUITE_PREFIX}.${suite}" PROPERTIES
      ENVIRONMENT "${CV_SUITE_ENV}"
      # A suite whose every case was skipped shows as skipped, not as passed.
      SKIP_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")
  endif()
endforeach()

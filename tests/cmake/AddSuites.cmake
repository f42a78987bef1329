# Run by ctest at start-up: registers the GoogleTest suites of a test program as
# ctest entries, a batch of suites per entry (a process per test case or per
# suite costs far more in start-up than the cases themselves).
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
set(suites)
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with a dot (a type parameter may follow).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Suites run in batches, one process each: a sanitized test program spends
# seconds starting and stopping, which per suite cost more than most suites.
# CV_SUITE_BATCH=1 gives one process (and one ctest entry) per suite.
set(batch_size 8)
if(DEFINED ENV{CV_SUITE_BATCH} AND "$ENV{CV_SUITE_BATCH}" MATCHES "^[1-9][0-9]*$")
  set(batch_size "$ENV{CV_SUITE_BATCH}")
endif()
list(LENGTH suites count)
set(first 0)
while(first LESS count)
  math(EXPR last "${first} + ${batch_size} - 1")
  if(last GREATER_EQUAL count)
    math(EXPR last "${count} - 1")
  endif()
  set(batch)
  set(filter)
  foreach(i RANGE ${first} ${last})
    list(GET suites ${i} suite)
    list(APPEND batch "${suite}")
    string(APPEND filter "${suite}.*:")
  endforeach()
  string(REGEX REPLACE ":$" "" filter "${filter}")
  # Named after the first suite; its suites are the entry's labels (ctest -L Suite).
  list(GET batch 0 head)
  if(batch_size EQUAL 1)
    set(name "${CV_SUITE_PREFIX}.${head}")
  else()
    set(name "${CV_SUITE_PREFIX}.${head}+")
  endif()
  add_test("${name}" ${CV_SUITE_RUNNER} "${CV_SUITE_EXE}" "--gtest_filter=${filter}")
  math(EXPR timeout "300 + 300 * (${last} - ${first} + 1)")
  set_tests_properties("${name}" PROPERTIES
    ENVIRONMENT "${CV_SUITE_ENV}"
    LABELS "${batch}"
    TIMEOUT ${timeout}
    # A batch whose every case was skipped shows as skipped, not as passed.
    SKIP_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")
  math(EXPR first "${last} + 1")
endwhile()

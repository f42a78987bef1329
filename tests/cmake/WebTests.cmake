# The web build's tests: GoogleTest built from Debian's sources with em++, and
# the viewer's tests run by Node with the file system of the machine.
set(cv_gtest_src /usr/src/googletest)
add_library(cv_web_gtest STATIC "${cv_gtest_src}/googletest/src/gtest-all.cc"
                                "${cv_gtest_src}/googlemock/src/gmock-all.cc"
                                "${cv_gtest_src}/googletest/src/gtest_main.cc")
target_include_directories(cv_web_gtest SYSTEM
  PUBLIC "${cv_gtest_src}/googletest/include" "${cv_gtest_src}/googlemock/include"
  PRIVATE "${cv_gtest_src}/googletest" "${cv_gtest_src}/googlemock")
target_compile_options(cv_web_gtest PRIVATE -w)

set(cv_corpus_default "${PROJECT_SOURCE_DIR}/../shared/corpus")
if(NOT EXISTS "${cv_corpus_default}" AND EXISTS "${PROJECT_SOURCE_DIR}/../../shared/corpus")
  set(cv_corpus_default "${PROJECT_SOURCE_DIR}/../../shared/corpus")
endif()
set(CV_CORPUS_DIR "${cv_corpus_default}" CACHE PATH "Folder of the shared test corpus, read in place")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/test-output")

find_program(CV_NODE node REQUIRED)
file(GLOB_RECURSE cv_web_test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/*.cpp")
add_executable(test_web ${cv_web_test_sources} "${CMAKE_CURRENT_SOURCE_DIR}/score/layout/LayoutDump.cpp")
target_link_libraries(test_web PRIVATE cvwebcontrol cv_web_gtest)
target_include_directories(test_web PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/score/layout")
target_compile_definitions(test_web PRIVATE
  CV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
  CV_CORPUS_DIR="${CV_CORPUS_DIR}"
  CV_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
# The machine's files as they are (corpus, output folder), memory as needed,
# and the command line and environment of Node (the CV_ switches, by the pre-js).
target_link_options(test_web PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/cmake/TestEnvironment.js")
set_property(TARGET test_web APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/TestEnvironment.js")

# Debian's emscripten loader predates Node's own fetch.
set(include_file "${CMAKE_CURRENT_BINARY_DIR}/test_web_suites.cmake")
file(GENERATE OUTPUT "${include_file}" CONTENT
"set(CV_SUITE_EXE \"$<TARGET_FILE:test_web>\")
set(CV_SUITE_PREFIX \"test_web\")
set(CV_SUITE_ENV \"\")
set(CV_SUITE_RUNNER \"${CV_NODE};--no-experimental-fetch\")
include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/AddSuites.cmake\")
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")

# The control in a page: headless Chromium loads a test page from a loopback
# server, drives the element's interface and keeps a screenshot. Its scores
# are the project's own; the corpus's piano score is an extra where present.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME web.control_in_headless_chromium
         COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser/run-browser-test.py"
                 --bundle "${CV_WEB_BUNDLE}" --page "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser"
                 --data "${CMAKE_CURRENT_SOURCE_DIR}/data" --corpus "${CV_CORPUS_DIR}" --out "${CMAKE_BINARY_DIR}/test-output")
set_tests_properties(web.control_in_headless_chromium PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# The pages publishing writes, kept in tests/data/published (the desktop tests
# check that the dialog writes them), opened as a site would serve them.
add_test(NAME web.published_pages_in_headless_chromium
         COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser/run-published-test.py"
                 --bundle "${CV_WEB_BUNDLE}" --pages "${CMAKE_CURRENT_SOURCE_DIR}/data/published"
                 --score "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser/picture.sfd"
                 --out "${CMAKE_BINARY_DIR}/test-output")
set_tests_properties(web.published_pages_in_headless_chromium PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# scripts/web-view.py: the page it writes reaches each score, whatever its name.
add_test(NAME web.web_view_script
         COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/web-view-test.py")

# The control as scripts, readers and printing use it: a script's load while
# it starts or before it is in the page, a long print, the wheel at the view's
# end, the context menu by keys, touch, and the object tag's attributes.
add_test(NAME web.control_use_in_headless_chromium
         COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser/run-browser-test.py"
                 --bundle "${CV_WEB_BUNDLE}" --page "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser"
                 --data "${CMAKE_CURRENT_SOURCE_DIR}/data" --corpus "${CV_CORPUS_DIR}" --out "${CMAKE_BINARY_DIR}/test-output"
                 --html use-test.html)
set_tests_properties(web.control_use_in_headless_chromium PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# Two controls as scripts/web-view.py publishes them, on a phone's screen:
# a finger's drags pan a view to its end and then scroll the page on.
add_test(NAME web.control_on_a_phone_in_headless_chromium
         COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser/run-browser-test.py"
                 --bundle "${CV_WEB_BUNDLE}" --page "${CMAKE_CURRENT_SOURCE_DIR}/webcontrol/browser"
                 --data "${CMAKE_CURRENT_SOURCE_DIR}/data" --corpus "${CV_CORPUS_DIR}" --out "${CMAKE_BINARY_DIR}/test-output"
                 --html phone-test.html --phone)
set_tests_properties(web.control_on_a_phone_in_headless_chromium PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

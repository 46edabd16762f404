# lumen_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable per area, registered with CTest as one test. The shared main
# starts JUCE's message manager on the test thread, so tests can pump the message loop.
# The shared fixtures lie beside the checkout; a worktree elsewhere names them with
# -DLUMEN_FIXTURES_DIR=<folder>.
set(LUMEN_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/../shared/fixtures" CACHE PATH "Folder of the shared test fixtures")

function(lumen_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lumen_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "LUMEN_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUMEN_FIXTURES_DIR=${LUMEN_FIXTURES_DIR}")
endfunction()

# lumen_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable per area, registered with CTest as one test. The shared main
# starts JUCE's message manager on the test thread, so tests can pump the message loop.
# The shared fixtures lie beside the checkout; a worktree elsewhere names them with
# -DLUMEN_FIXTURES_DIR=<folder>.
set(LUMEN_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/../shared/fixtures" CACHE PATH "Folder of the shared test fixtures")

# SHARDS n registers the program as n CTest entries <name>_1 ... <name>_n, each running its share
# of the tests (GoogleTest's sharding), so that a long program runs on several cores.
function(lumen_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lumen_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_LIBS MATCHES "lumen_(widgets|panels|shell|app_services)")
    target_link_libraries(${name} PRIVATE lumen_test_look)
  endif()
  lumen_unity(${name} 4)
  set(environment "LUMEN_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUMEN_FIXTURES_DIR=${LUMEN_FIXTURES_DIR}")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE 0 ${last})
    math(EXPR number "${shard} + 1")
    add_test(NAME ${name}_${number} COMMAND ${name})
    set_tests_properties(${name}_${number} PROPERTIES
      LABELS "${ARG_LABELS}"
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

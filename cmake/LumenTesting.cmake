# lumen_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable per area, registered with CTest as one test. The shared main
# starts JUCE's message manager on the test thread, so tests can pump the message loop.
# The shared fixtures lie beside the checkout; a worktree elsewhere names them with
# -DLUMEN_FIXTURES_DIR=<folder>.
set(LUMEN_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/../shared/fixtures" CACHE PATH "Folder of the shared test fixtures")

# How many entries a program runs as: its count in lumen_test_shards (tests/CMakeLists.txt), else
# the SHARDS given to lumen_add_test, else one.
function(lumen_test_shard_count program fallback out)
  set(count 1)
  if(fallback)
    set(count ${fallback})
  endif()
  list(FIND lumen_test_shards ${program} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET lumen_test_shards ${at} count)
  endif()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# Marks a CTest entry of `program` as one that computes rather than waits, when the program is
# named in lumen_test_working: it then takes one core of the resource file `make test` hands to
# CTest (plain ctest, without the file, ignores this).
function(lumen_test_entry_load entry program)
  if(program IN_LIST lumen_test_working)
    set_property(TEST ${entry} PROPERTY RESOURCE_GROUPS "cores:1")
  endif()
endfunction()

# SHARDS n registers the program as n CTest entries <name>_1 ... <name>_n, each running its share
# of the tests (GoogleTest's sharding), so that a long program runs on several cores; a count in
# lumen_test_shards takes its place.
function(lumen_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lumen_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_LIBS MATCHES "lumen_(widgets|panels|shell|app_services)")
    target_link_libraries(${name} PRIVATE lumen_test_look)
  endif()
  lumen_unity(${name} 4)
  set(environment "LUMEN_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUMEN_FIXTURES_DIR=${LUMEN_FIXTURES_DIR}")
  lumen_test_shard_count(${name} "${ARG_SHARDS}" shards)
  if(shards LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${environment}")
    lumen_test_entry_load(${name} ${name})
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE 0 ${last})
    math(EXPR number "${shard} + 1")
    add_test(NAME ${name}_${number} COMMAND ${name})
    set_tests_properties(${name}_${number} PROPERTIES
      LABELS "${ARG_LABELS}"
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    lumen_test_entry_load(${name}_${number} ${name})
  endforeach()
endfunction()

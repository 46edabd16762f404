# lumen_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable per area, registered with CTest as one test. The shared main
# starts JUCE's message manager on the test thread, so tests can pump the message loop.
# The shared fixtures lie beside the checkout; a worktree elsewhere names them with
# -DLUMEN_FIXTURES_DIR=<folder>.
set(LUMEN_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/../shared/fixtures" CACHE PATH "Folder of the shared test fixtures")

# The count a <program> <count> pair list (`table`, tests/CMakeLists.txt) gives `program`, else
# `fallback` when it is set, else one.
function(lumen_test_table_count table program fallback out)
  set(count 1)
  if(fallback)
    set(count ${fallback})
  endif()
  list(FIND ${table} ${program} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET ${table} ${at} count)
  endif()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# How many shards a program runs as: its count in lumen_test_shards, else the SHARDS given to
# lumen_add_test, else one.
function(lumen_test_shard_count program fallback out)
  lumen_test_table_count(lumen_test_shards ${program} "${fallback}" count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# How many of a program's shards one CTest entry runs side by side: its count in
# lumen_test_side_by_side, else one (each shard an entry of its own).
function(lumen_test_side_count program out)
  lumen_test_table_count(lumen_test_side_by_side ${program} "" count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# Registers `program` split into `shards` shards (GoogleTest's sharding) as CTest entries
# <prefix>_1, <prefix>_2, ...: each entry runs `side` of the shards side by side
# (tests/support/side-by-side.sh), or one when `side` is 1. ARGS go to the program.
function(lumen_add_shard_entries prefix program shards side labels environment)
  math(EXPR rest "${shards} % ${side}")
  if(NOT rest EQUAL 0)
    message(FATAL_ERROR "${program}: ${shards} shards do not split into entries of ${side}")
  endif()
  math(EXPR last "${shards} / ${side} - 1")
  foreach(entry RANGE 0 ${last})
    math(EXPR number "${entry} + 1")
    math(EXPR first "${entry} * ${side}")
    if(side GREATER 1)
      add_test(NAME ${prefix}_${number}
               COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/side-by-side.sh ${shards} ${first} ${side} $<TARGET_FILE:${program}> ${ARGN})
      set_tests_properties(${prefix}_${number} PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}")
    else()
      add_test(NAME ${prefix}_${number} COMMAND ${program} ${ARGN})
      set_tests_properties(${prefix}_${number} PROPERTIES
        LABELS "${labels}" ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${first}")
    endif()
  endforeach()
endfunction()

# SHARDS n registers the program as n shards (GoogleTest's sharding) run as CTest entries
# <name>_1, <name>_2, ..., so that a long program runs on several cores; a count in
# lumen_test_shards takes its place, and one in lumen_test_side_by_side lets an entry run that
# many of them at once.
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
    return()
  endif()
  lumen_test_side_count(${name} side)
  lumen_add_shard_entries(${name} ${name} ${shards} ${side} "${ARG_LABELS}" "${environment}")
endfunction()

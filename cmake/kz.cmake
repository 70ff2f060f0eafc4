# @file Small helpers shared by every folder's CMakeLists.

# kz_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One GoogleTest executable; its cases are registered with CTest one by one. TIMEOUT replaces the
# run's default limit for each of its cases (cases that flood the whole client take longer).
function(kz_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test fails on a service slot's default it did not expect (tests/support/slot_check.h).
  if(TARGET slot_check)
    target_link_libraries(${name} PRIVATE slot_check)
  endif()
  set(properties ENVIRONMENT "KZ_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# kz_add_fuzz(<name> SOURCE <file> LIBS <targets...> [REPLAY_RUNS <n>])
# With KZ_FUZZ a libFuzzer binary; otherwise the same entry point is linked with a small
# driver that replays the seed corpus and a fixed number of mutated inputs (3,000, or REPLAY_RUNS
# for targets whose inputs cost much more), and runs as a test.
function(kz_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE;REPLAY_RUNS" "LIBS" ${ARGN})
  if(NOT ARG_REPLAY_RUNS)
    set(ARG_REPLAY_RUNS 3000)
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(KZ_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE fuzz_replay_driver)
    if(KZ_TESTS)
      set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
      add_test(NAME ${name}.replay COMMAND ${name} --runs=${ARG_REPLAY_RUNS} ${corpus})
    endif()
  endif()
endfunction()

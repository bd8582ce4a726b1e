# Build conventions shared by every folder of the tree.
#
# Libraries are static archives linked whole (WHOLE_ARCHIVE): every class
# registers its type record from a static initialiser in its own source file,
# and a plain archive would let the linker drop object files that nothing
# references by name. With ENGINE_SHARED_LIBRARIES they are shared libraries
# instead, which always keep every object file: a build of many test or fuzz
# binaries then holds each library once, not once in every binary (CI's
# builds; the program of a developer's build stays one static executable).

find_package(Threads REQUIRED)

option(ENGINE_SHARED_LIBRARIES "Build the tree's libraries as shared libraries (CI's builds of many binaries)" OFF)

add_library(engine_options INTERFACE)
target_compile_options(engine_options INTERFACE
  -Wall -Wextra
  # Exact float results are part of the behaviour: never fuse a multiply and
  # an add unless the code says so with std::fma.
  -ffp-contract=off
  -fno-strict-aliasing)
# How much debug information the build carries, whatever its type's flags
# say: "full" (the build type's), "lines" (line tables only: enough for the
# sanitizers' reports and a backtrace) or "none" (a build nobody debugs, such
# as CI's plain one). Debug information costs a third of the compile time
# and most of the link time.
set(ENGINE_DEBUG_INFO full CACHE STRING "Debug information: full, lines or none")
set_property(CACHE ENGINE_DEBUG_INFO PROPERTY STRINGS full lines none)
if(ENGINE_DEBUG_INFO STREQUAL "lines")
  target_compile_options(engine_options INTERFACE -g1)
elseif(ENGINE_DEBUG_INFO STREQUAL "none")
  target_compile_options(engine_options INTERFACE -g0)
elseif(NOT ENGINE_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "ENGINE_DEBUG_INFO is full, lines or none, not ${ENGINE_DEBUG_INFO}")
endif()
# Debug sections are compressed, in objects and executables: every executable
# links whole libraries, so debug information is most of its size.
if(NOT ENGINE_DEBUG_INFO STREQUAL "none")
  target_compile_options(engine_options INTERFACE -gz)
  target_link_options(engine_options INTERFACE -gz)
endif()
target_include_directories(engine_options INTERFACE ${PROJECT_SOURCE_DIR})
# Asserts and the whole-structure validators are on in every build we test.
target_compile_definitions(engine_options INTERFACE ENGINE_DEBUG=1)
target_link_libraries(engine_options INTERFACE Threads::Threads)
if(ENGINE_SHARED_LIBRARIES)
  # A binary needs every library it links, even one it names no symbol of:
  # the library's classes register from its static initialisers.
  target_link_options(engine_options INTERFACE -Wl,--no-as-needed)
  # Calls within a library bind within it, as in a static build (GCC would
  # otherwise keep each exported function interposable and never inline it).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(engine_options INTERFACE -fno-semantic-interposition)
  endif()
endif()
# The fuzz build is a sanitizer build: its libraries serve the tests under
# the sanitizers and the fuzz targets alike.
if(ENGINE_FUZZ)
  set(ENGINE_SANITIZE ON)
endif()
if(ENGINE_SANITIZE)
  # Lightly optimised whatever the build type: unoptimised, the program runs
  # its whole-run tests (hundreds of software-drawn frames) too slowly.
  target_compile_options(engine_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -O1)
  target_link_options(engine_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(engine_options INTERFACE ENGINE_SANITIZE=1)
endif()
if(ENGINE_TSAN)
  if(ENGINE_SANITIZE)
    message(FATAL_ERROR "ENGINE_TSAN and ENGINE_SANITIZE exclude each other: use two build folders")
  endif()
  target_compile_options(engine_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(engine_options INTERFACE -fsanitize=thread)
  target_compile_definitions(engine_options INTERFACE ENGINE_TSAN=1)
endif()
# The fuzz build: every library carries libFuzzer's coverage instrumentation
# besides the address and undefined-behaviour checks; only the fuzz targets
# link libFuzzer itself (fuzz/CMakeLists.txt). The test binaries of the same
# build link the same libraries without it (the sanitizers' runtime answers
# the coverage hooks).
if(ENGINE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ENGINE_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(engine_options INTERFACE -fsanitize=fuzzer-no-link)
  target_compile_definitions(engine_options INTERFACE ENGINE_FUZZ=1)
endif()

# The optimisation of the tests' own code (the test files, their fixtures,
# the fuzz targets' reproducers), whatever the build type and the sanitizers
# say: a build that only runs the tests may compile them unoptimised
# ("-O0"), which halves their compile time, while the libraries they test
# keep the build's optimisation. Empty: the build's.
set(ENGINE_TEST_OPTIMIZATION "" CACHE STRING "Optimisation flag of the tests' own code, e.g. -O0; empty: the build's")
if(ENGINE_TEST_OPTIMIZATION)
  # Last of the options, so that it wins over the build's.
  target_compile_options(engine_options INTERFACE
    $<$<BOOL:$<TARGET_PROPERTY:ENGINE_TEST_CODE>>:${ENGINE_TEST_OPTIMIZATION}>)
endif()

# engine_test_code(<target>): the target is the tests' own code.
function(engine_test_code target)
  set_target_properties(${target} PROPERTIES ENGINE_TEST_CODE ON)
endfunction()

# The headers nearly every test file includes (the test framework's is most
# of a test file's compile time), precompiled once for all the test binaries
# of the build: the first test binary makes them, the others reuse them
# (engine_test_binary). For a build without a compiler cache, such as CI's
# from a cold start: a cache cannot keep compiles that use them.
option(ENGINE_PRECOMPILED_HEADERS "Precompile the common headers of the libraries and the tests (for builds without a compiler cache)" OFF)
set(ENGINE_TEST_HEADERS <gtest/gtest.h> <algorithm> <cmath> <functional> <memory> <string> <vector>)
# The standard headers nearly every library source includes, directly or
# through the core's headers: parsing them is a third or more of a library
# file's compile under the sanitizers. Each library precompiles them once
# (its own flags and definitions differ from the others'). <cmath> stays
# out: a source that does not include it must not see its overloads.
set(ENGINE_LIBRARY_HEADERS <algorithm> <atomic> <cstdint> <cstring> <functional> <memory> <mutex> <string> <vector>)

# engine_library(<name> [FOLDERS <folders>...] [DEPENDS <libraries>...] [SYSTEM <host libraries>...]
#                [EXCLUDE <files>...])
# Builds every .cpp of the calling folder, or of the named folders below it
# (those that exist yet), into library <name>; the EXCLUDE files (relative to
# the calling folder: a program's main) stay out.
function(engine_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPENDS;SYSTEM;EXCLUDE" ${ARGN})
  set(patterns)
  if(ARG_FOLDERS)
    foreach(folder IN LISTS ARG_FOLDERS)
      list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
    endforeach()
  else()
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(NOT sources)
    # A folder whose first sources are still to come.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE engine_options ${ARG_SYSTEM})
    engine_link_whole(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  if(ENGINE_SHARED_LIBRARIES)
    add_library(${name} SHARED ${sources})
    target_link_libraries(${name} PUBLIC engine_options ${ARG_SYSTEM} ${ARG_DEPENDS})
  else()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC engine_options ${ARG_SYSTEM})
    engine_link_whole(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  if(ENGINE_PRECOMPILED_HEADERS)
    target_precompile_headers(${name} PRIVATE ${ENGINE_LIBRARY_HEADERS})
  endif()
endfunction()

# engine_link_whole(<target> <scope> <libraries>...): links static libraries
# whole, others as they are.
function(engine_link_whole target scope)
  foreach(dep IN LISTS ARGN)
    get_target_property(type ${dep} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${target} ${scope} ${dep})
    else()
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    endif()
  endforeach()
endfunction()

# engine_link(<target> <libraries>...): links engine libraries whole.
function(engine_link target)
  engine_link_whole(${target} PRIVATE ${ARGN})
endfunction()

# engine_fixture_sources(<folder> <variable>)
# Sets <variable> to the sources of tests/fixtures/<folder>/: the fixtures of
# one engine folder, built into that folder's test and benchmark binaries.
function(engine_fixture_sources folder variable)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fixtures/${folder}/*.cpp)
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# engine_tests(<folder> <libraries>... [THREADS <files>...] [FIXTURES <sources>...])
# GoogleTest binaries of one source folder, tests/<folder>/*.cpp: the files
# named after THREADS (relative to the folder), whose tests start threads, make
# <folder>_threads_tests, whose tests carry the ctest label `threads`; the
# other files make <folder>_tests. Under ENGINE_TSAN only the threads binaries
# are made, and the target threads_tests builds them all. FIXTURES sources
# are built into every binary of the folder.
function(engine_tests folder)
  cmake_parse_arguments(ARG "" "" "THREADS;FIXTURES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(thread_sources)
  foreach(name IN LISTS ARG_THREADS)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${name})
    if(NOT path IN_LIST sources)
      message(FATAL_ERROR "engine_tests(${folder}): no test file ${name}")
    endif()
    list(REMOVE_ITEM sources ${path})
    list(APPEND thread_sources ${path})
  endforeach()
  string(REPLACE "/" "_" stem "${folder}")
  if(sources AND NOT ENGINE_TSAN)
    engine_test_binary(${stem}_tests "" ${sources} ${ARG_FIXTURES} LIBRARIES ${ARG_UNPARSED_ARGUMENTS})
  endif()
  if(thread_sources)
    engine_test_binary(${stem}_threads_tests threads ${thread_sources} ${ARG_FIXTURES}
      LIBRARIES ${ARG_UNPARSED_ARGUMENTS})
    if(NOT TARGET threads_tests)
      add_custom_target(threads_tests)
    endif()
    add_dependencies(threads_tests ${stem}_threads_tests)
  endif()
endfunction()

# engine_test_binary(<target> <label> <sources>... LIBRARIES <libraries>...)
function(engine_test_binary target label)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  engine_test_code(${target})
  # The tests' own code needs no coverage for the fuzzer (a fifth of its
  # compile): only the libraries and the fuzz targets are fuzzed.
  if(ENGINE_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(ENGINE_PRECOMPILED_HEADERS)
    get_property(headers_target GLOBAL PROPERTY ENGINE_TEST_HEADERS_TARGET)
    if(headers_target)
      target_precompile_headers(${target} REUSE_FROM ${headers_target})
    else()
      target_precompile_headers(${target} PRIVATE ${ENGINE_TEST_HEADERS})
      set_property(GLOBAL PROPERTY ENGINE_TEST_HEADERS_TARGET ${target})
    endif()
  endif()
  target_link_libraries(${target} PRIVATE engine_options engine_test_support
    GTest::gtest_main GTest::gmock)
  engine_link(${target} ${ARG_LIBRARIES})
  set(properties ENVIRONMENT "ENGINE_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
  # The graphics pipeline rasterises on the calling thread alone, except in
  # the binaries of tests that start threads.
  if(NOT label STREQUAL "threads")
    list(APPEND properties ENVIRONMENT_MODIFICATION "ENGINE_GX_THREADS=set:1")
  endif()
  if(label)
    list(APPEND properties LABELS ${label})
  endif()
  # A binary whose tests run the program over long runs names a longer limit
  # (<target>_TIMEOUT, in seconds) than the command line's.
  if(DEFINED ${target}_TIMEOUT)
    list(APPEND properties TIMEOUT ${${target}_TIMEOUT})
  endif()
  if(ENGINE_TSAN OR target IN_LIST ENGINE_TESTS_ONE_PROCESS_EACH)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${properties})
  else()
    engine_suite_tests(${target} PROPERTIES ${properties})
  endif()
endfunction()

# The test binaries whose every test runs in a process of its own: those
# whose tests run the program for seconds each (a process's start is
# nothing beside them, and CI runs or leaves out single tests of them by
# name), and every binary of the ThreadSanitizer build, whose run is mostly
# the game's tests. The other binaries' tests run a suite to a process
# (engine_suite_tests).
set(ENGINE_TESTS_ONE_PROCESS_EACH game_tests game_threads_tests sdk_threads_tests)

# engine_suite_tests(<target> [PREFIX <prefix>] PROPERTIES <properties>...)
# Adds to ctest one test per GoogleTest suite of the binary, named
# <prefix><suite>, which runs the suite's tests in one process, with the
# ctest properties given. A process of a sanitizer build takes a quarter of a
# second to start and end (the sanitizers' start and the leak check), more
# than most tests take: a process per test made that most of the suite's
# time. The suites are listed when ctest starts, from the binary as built.
function(engine_suite_tests target)
  cmake_parse_arguments(ARG "" "PREFIX" "PROPERTIES" ${ARGN})
  # A suite's tests take longer in one process than any of them alone.
  set(properties TIMEOUT 900 ${ARG_PROPERTIES})
  string(MAKE_C_IDENTIFIER "${ARG_PREFIX}" tag)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_${tag}suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
    "set(SUITE_BINARY [==[$<TARGET_FILE:${target}>]==])
set(SUITE_PREFIX [==[${ARG_PREFIX}]==])
set(SUITE_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(SUITE_PROPERTIES [==[${properties}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# engine_benchmarks(<folder> <libraries>... [FIXTURES <sources>...])
# One Google Benchmark binary per source folder: bench/<folder>/*.cpp, with
# the test fixtures' sources it builds its scenes from.
function(engine_benchmarks folder)
  cmake_parse_arguments(ARG "" "" "FIXTURES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "${folder}_bench")
  add_executable(${target} ${sources} ${ARG_FIXTURES})
  target_link_libraries(${target} PRIVATE engine_options
    benchmark::benchmark benchmark::benchmark_main ${ENGINE_BENCH_SYSTEM})
  engine_link(${target} ${ARG_UNPARSED_ARGUMENTS})
endfunction()

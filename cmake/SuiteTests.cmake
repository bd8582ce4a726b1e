# Included by ctest when it reads a test binary's folder (engine_suite_tests
# in cmake/Engine.cmake writes the file that sets the variables below and
# includes this one): lists the binary's GoogleTest suites and adds one ctest
# test per suite, which runs the suite's tests in one process.
#   SUITE_BINARY       the test binary
#   SUITE_PREFIX       prefix of the ctest names (the names are <prefix><suite>)
#   SUITE_DIRECTORY    the working folder
#   SUITE_PROPERTIES   the tests' properties, as set_tests_properties takes them
if(NOT EXISTS "${SUITE_BINARY}")
  add_test("${SUITE_PREFIX}NOT_BUILT" "${SUITE_BINARY}")
  return()
endif()
execute_process(COMMAND "${SUITE_BINARY}" --gtest_list_tests
  WORKING_DIRECTORY "${SUITE_DIRECTORY}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SUITE_BINARY} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its dot; the
  # type or value of a parameterised suite follows after a '#'.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${SUITE_PREFIX}${suite}" "${SUITE_BINARY}" "--gtest_filter=${suite}.*")
    set_tests_properties("${SUITE_PREFIX}${suite}" PROPERTIES WORKING_DIRECTORY "${SUITE_DIRECTORY}"
      ${SUITE_PROPERTIES})
  endif()
endforeach()

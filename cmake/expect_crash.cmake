# Runs one test of a program that crashes on purpose and checks that the crash
# ends the program with a non-zero status before GoogleTest's summary.
#   cmake -DRUN=<emulator;args> -DPROGRAM=<program> -DTEST=<Suite.Name> -P expect_crash.cmake
execute_process(
  COMMAND ${RUN} ${PROGRAM} --gtest_filter=${TEST}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 100)
message("${output}")
if(NOT output MATCHES "\\[ RUN      \\] ${TEST}")
  message(FATAL_ERROR "${TEST} did not start (status ${status})")
endif()
if(output MATCHES "\\[  (PASSED|FAILED)  \\]")
  message(FATAL_ERROR "${TEST} did not crash the program")
endif()
if(status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the crash in ${TEST} ended with status '${status}', not a non-zero exit")
endif()
message("${TEST} crashed the program with status ${status}, as it should")

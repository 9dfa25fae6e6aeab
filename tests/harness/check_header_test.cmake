# Checks cmake/check_header.cmake: a header missing at the first configure is
# found at the next once it is there, and a header found stays found.
#   cmake -DSOURCE_DIR=... -DWORK=... -DGENERATOR=... -DCXX=... -P check_header_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/include")
file(WRITE "${WORK}/include/present.h" "")
file(WRITE "${WORK}/project/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.25)
project(check_header_test LANGUAGES CXX)
include(\"${SOURCE_DIR}/cmake/check_header.cmake\")
set(CMAKE_REQUIRED_INCLUDES \"${WORK}/include\")
lix_check_include_cxx(present.h HAVE_PRESENT)
lix_check_include_cxx(added_later.h HAVE_ADDED_LATER)
file(WRITE \"\${CMAKE_BINARY_DIR}/found.txt\" \"present=\${HAVE_PRESENT} added_later=\${HAVE_ADDED_LATER}\")
")

function(configure expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/project" -B "${WORK}/build" -G "${GENERATOR}"
                          "-DCMAKE_CXX_COMPILER=${CXX}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure failed:\n${output}")
  endif()
  file(READ "${WORK}/build/found.txt" found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "wanted \"${expected}\", got \"${found}\"")
  endif()
endfunction()

configure("present=1 added_later=")
file(WRITE "${WORK}/include/added_later.h" "")
configure("present=1 added_later=1")
file(REMOVE_RECURSE "${WORK}")

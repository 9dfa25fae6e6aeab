# The install test: installs the build into PREFIX and runs the installed lix,
# which must find the installed module (not the build's) and carry the
# reference. Run by CTest:
#   cmake -DBUILD=... -DPREFIX=... -DBINDIR=bin -DMODULEDIR=lib/lixbotra -DDOCDIR=share/doc/lixbotra
#         -DMODULE=liblixbotra.so -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(lix "${PREFIX}/${BINDIR}/lix${CMAKE_EXECUTABLE_SUFFIX}")
set(module "${PREFIX}/${MODULEDIR}/${MODULE}")
foreach(file "${lix}" "${module}" "${PREFIX}/${DOCDIR}/functions.md" "${PREFIX}/${DOCDIR}/LICENSE")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Runs the installed lix; the module override of the environment is removed.
function(run expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LIXBOTRA_MODULE "${lix}" ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lix ${ARGN} ended with ${status}:\n${output}${errors}")
  endif()
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "lix ${ARGN} did not print \"${expected}\":\n${output}${errors}")
  endif()
endfunction()

file(REAL_PATH "${module}" module)
run("module              ${module}" info)
run("COMPLEV('kitten', 'sitting') = 3" eval "COMPLEV('kitten', 'sitting')")
run("lix help NAME" help)

# Without the installed module the installed lix says so and fails; it does
# not fall back to the build's.
file(REMOVE "${module}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LIXBOTRA_MODULE "${lix}" info
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0 OR NOT errors MATCHES "no module at .*LIXBOTRA_MODULE")
  message(FATAL_ERROR "lix info without its module ended with ${status}:\n${output}${errors}")
endif()
file(REMOVE_RECURSE "${PREFIX}")

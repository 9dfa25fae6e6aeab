# The Python package's install test: installs the build into PREFIX and
# imports the installed package with the given Python (-P: not the package of
# the folder it runs in), which must drive the installed module (not the
# build's). Run by CTest:
#   cmake -DBUILD=... -DPREFIX=... -DPYTHON=... -DPYTHONDIR=lib/python3/dist-packages
#         -DMODULEDIR=lib/lixbotra -DMODULE=liblixbotra.so -P python_install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(script "import lixbotra; print(lixbotra.module_path()); print(lixbotra.complev('kitten', 'sitting'))")
function(run_python)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LIXBOTRA_MODULE --unset=PYTHONPATH
                          "PYTHONPATH=${PREFIX}/${PYTHONDIR}" "${PYTHON}" -P -c "${script}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(status "${status}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

file(REAL_PATH "${PREFIX}/${MODULEDIR}/${MODULE}" module)
run_python()
if(NOT status EQUAL 0 OR NOT output STREQUAL "${module}\n3.0\n")
  message(FATAL_ERROR "the installed package ended with ${status}, not with the installed module and 3.0:\n"
                      "${output}${errors}")
endif()

# Without the installed module the package says so; it does not fall back to the build's.
file(REMOVE "${module}")
run_python()
if(status EQUAL 0 OR NOT errors MATCHES "no module at .*LIXBOTRA_MODULE")
  message(FATAL_ERROR "the installed package without its module ended with ${status}:\n${output}${errors}")
endif()
file(REMOVE_RECURSE "${PREFIX}")

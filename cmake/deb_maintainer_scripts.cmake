# Run by CPack (CPACK_POST_BUILD_SCRIPTS) on the Debian package it made:
# removes the postinst and postrm scripts CPack adds to call ldconfig, which it
# does for any shared object one folder below /usr/lib. The module there is a
# plug-in loaded by its path, not a library the dynamic linker looks up, so
# ldconfig has nothing to do for it. The package is rebuilt with dpkg-deb;
# its files and their checksums are unchanged.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb_maintainer_scripts: ${ARGN} failed:\n${errors}")
  endif()
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  run(dpkg-deb --raw-extract "${deb}" "${tree}")
  foreach(script postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(STRINGS "${path}" commands REGEX "^[ \t]*[a-z]")
      list(FILTER commands EXCLUDE REGEX "^[ \t]*(set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi)$")
      if(NOT commands STREQUAL "")
        message(FATAL_ERROR "deb_maintainer_scripts: ${script} does more than call ldconfig: ${commands}")
      endif()
      file(REMOVE "${path}")
    endif()
  endforeach()
  run(dpkg-deb --root-owner-group --build "${tree}" "${deb}")
  file(REMOVE_RECURSE "${tree}")
endforeach()

# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the files staged for the Debian
# package: gives its documentation folder what Debian asks of every package.
#   copyright             the licence, in Debian's machine-readable form, from LICENSE
#   changelog.gz          the project's changes, CHANGELOG.md compressed
#   changelog.Debian.gz   the package's own entry (version VERSION-RELEASE)
# LICENSE and CHANGELOG.md are replaced by the first two. Other generators are
# left alone. Reads CPACK_LIX_SOURCE_DIR, CPACK_LIX_DOCDIR (relative to the
# packaging prefix) and CPACK_PACKAGE_CONTACT from CPack's configuration.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_LIX_DOCDIR}")
if(NOT EXISTS "${doc}/LICENSE" OR NOT EXISTS "${doc}/CHANGELOG.md")
  message(FATAL_ERROR "deb_docs: LICENSE or CHANGELOG.md is not staged in ${doc}")
endif()

# copyright: LICENSE is the MIT licence (Debian's name for it: Expat); its
# copyright line gives the holders, the text below that line the terms.
file(STRINGS "${CPACK_LIX_SOURCE_DIR}/LICENSE" licence_lines)
list(POP_FRONT licence_lines licence_name)
if(NOT licence_name STREQUAL "MIT License")
  message(FATAL_ERROR "deb_docs: LICENSE is not the MIT licence; name its Debian short name here")
endif()
set(holders "")
set(terms "")
foreach(line IN LISTS licence_lines)
  if(holders STREQUAL "" AND line MATCHES "^Copyright (\\([cC]\\) )?(.+)$")
    set(holders "${CMAKE_MATCH_2}")
  elseif(NOT holders STREQUAL "")
    if(line STREQUAL "")
      string(APPEND terms " .\n")
    else()
      string(APPEND terms " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^( \\.\n)+" "" terms "${terms}")
string(REGEX REPLACE "( \\.\n)+$" "" terms "${terms}")
if(holders STREQUAL "" OR terms STREQUAL "")
  message(FATAL_ERROR "deb_docs: no copyright line or no terms in LICENSE")
endif()
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holders}
License: Expat
${terms}")
file(REMOVE "${doc}/LICENSE")

# Compressed as Debian wants them: at the highest level, without a file name
# or time stamp inside.
function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb_docs: gzip ${file} failed")
  endif()
endfunction()

file(RENAME "${doc}/CHANGELOG.md" "${doc}/changelog")
compress("${doc}/changelog")

# The date honours SOURCE_DATE_EPOCH, for reproducible packages.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog.Debian"
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium

  * Package of ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION}, built with CPack; the changes are
    in changelog.gz.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
compress("${doc}/changelog.Debian")

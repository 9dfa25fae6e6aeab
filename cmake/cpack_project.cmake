# Read by CPack for each package it makes. With -D LIX_PACKAGE=postgres it
# makes the PostgreSQL extension's Debian package (postgresql-MAJOR-lixbotra:
# the component postgres, with documentation of its own) instead of the main
# one, which it needs for the module.
if(NOT LIX_PACKAGE STREQUAL "postgres")
  return()
endif()
if(NOT CPACK_LIX_PG_PACKAGE)
  message(FATAL_ERROR "cpack_project: the PostgreSQL extension was not built (LIX_BUILD_POSTGRES)")
endif()
set(CPACK_PACKAGE_NAME ${CPACK_LIX_PG_PACKAGE})
set(CPACK_COMPONENTS_ALL postgres postgres-docs)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_LIX_BUILD_DIR};lixbotra;postgres;/;${CPACK_LIX_BUILD_DIR};lixbotra;postgres-docs;/")
set(CPACK_LIX_DOCDIR ${CPACK_LIX_PG_DOCDIR})
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "lixbotra (= ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}), postgresql-${CPACK_LIX_PG_MAJOR}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lixbotra string functions and random streams for PostgreSQL ${CPACK_LIX_PG_MAJOR}")
set(CPACK_PACKAGE_DESCRIPTION "The lixbotra module's string functions (concatenation, edit distances,
search and count, word scanning, name literals) and random-number streams
as a PostgreSQL ${CPACK_LIX_PG_MAJOR} extension: CREATE EXTENSION lixbotra. Each call
goes to the lixbotra module, installed by the lixbotra package.")

# lix_check_include_cxx(HEADER VARIABLE): sets VARIABLE to 1 when HEADER
# compiles, as check_include_file_cxx does, but looks again at every configure
# while the header is missing: check_include_file_cxx keeps its answer in the
# cache, the negative one too, so a package installed after the first
# configure would go unnoticed.
include_guard(GLOBAL)
include(CheckIncludeFileCXX)

function(lix_check_include_cxx header variable)
  if(NOT ${variable})
    unset(${variable} CACHE)
  endif()
  check_include_file_cxx(${header} ${variable})
endfunction()

# Version resources: every shipped file (the DLL and the tools) carries the one
# product version of project(), with the product name and the copyright line.
set(TEV_PRODUCT_NAME "tevapi64")
set(TEV_COPYRIGHT "Copyright (C) 2026 the tevapi64 authors")

if(WIN32)
  enable_language(RC)
endif()

# tev_add_version_resource(<target> <description> [SELF_REGISTERING]): a
# VERSIONINFO for the target's file, compiled with windres; SELF_REGISTERING
# marks a COM server that registration tools may ask to register itself.
# Nothing in the host build.
function(tev_add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 _arg "SELF_REGISTERING" "" "")
  set(TEV_RC_EXTRA_VALUES "")
  if(_arg_SELF_REGISTERING)
    set(TEV_RC_EXTRA_VALUES "VALUE \"OLESelfRegister\", \"\"")
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "SHARED_LIBRARY")
    set(TEV_RC_FILETYPE VFT_DLL)
    set(TEV_RC_FILENAME "${target}.dll")
  else()
    set(TEV_RC_FILETYPE VFT_APP)
    set(TEV_RC_FILENAME "${target}.exe")
  endif()
  set(TEV_RC_TARGET ${target})
  set(TEV_RC_DESCRIPTION "${description}")
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()

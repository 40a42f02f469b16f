# cmake --install <build/win> --prefix <dir> lays out the developer's kit:
#   bin/                the DLL, the tools, tevdrivers.example.txt
#   lib/                tevapi64.lib (import library for MinGW and MSVC-style
#                       linkers), tevapi64.def and libtevdialstr.a (the
#                       dial-string check and the conversion of numbers
#                       as people write them, for C programs, tevdialstr.h)
#   lib/cmake/tevapi/   the package config: find_package(tevapi), tevapi::tevapi
#   cmake/              the MinGW-w64 toolchain file (finds the kit itself)
#   include/ docs/ examples/ README.md LICENSE NOTICE
# Only the product build installs anything.
if(NOT WIN32)
  return()
endif()
include(CMakePackageConfigHelpers)

install(TARGETS tevapi64 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
foreach(_tool dialstr tevticket tevfax driversim)
  if(TARGET ${_tool})
    install(TARGETS ${_tool} RUNTIME DESTINATION bin)
  endif()
endforeach()
# Made-up driver names: an installer writes the real table (docs/api/installing.md).
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/tevdrivers.example.txt DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/tevapi64.def DESTINATION lib)
install(TARGETS tevdialstr ARCHIVE DESTINATION lib)
install(FILES ${CMAKE_SOURCE_DIR}/include/tevapi.h ${CMAKE_SOURCE_DIR}/include/tevapi_text.h
        ${CMAKE_SOURCE_DIR}/include/tevdialstr.h DESTINATION include)

set(_config_dir lib/cmake/tevapi)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tevapiConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/tevapiConfig.cmake ${CMAKE_BINARY_DIR}/tevapiConfigVersion.cmake
  DESTINATION ${_config_dir})

install(FILES ${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake DESTINATION cmake)
# Only what an application developer reads; the project's own pages stay home.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION docs PATTERN architecture.md EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/README.md DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/NOTICE DESTINATION .)

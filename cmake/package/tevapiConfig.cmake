# find_package(tevapi): the imported target tevapi::tevapi, which brings
# tevapi64.dll, its import library and the headers. The package is
# relocatable: everything is found from this file's own place.
#   tevapi_DLL                 the DLL, to copy beside a program
#   tevapi_DRIVER_TABLE        bin/tevdrivers.txt, the table the kit's DLL reads
#                              (written by an installer or tevfax devprinter add;
#                              not shipped)
#   tevapi_DRIVER_TABLE_EXAMPLE  the example tevdrivers.txt: made-up names that
#                              show the format; never install it as the table
get_filename_component(_tevapi_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET tevapi::tevapi)
  add_library(tevapi::tevapi SHARED IMPORTED)
  set_target_properties(tevapi::tevapi PROPERTIES
    IMPORTED_LOCATION "${_tevapi_prefix}/bin/tevapi64.dll"
    IMPORTED_IMPLIB "${_tevapi_prefix}/lib/tevapi64.lib"
    INTERFACE_INCLUDE_DIRECTORIES "${_tevapi_prefix}/include")
endif()
set(tevapi_DLL "${_tevapi_prefix}/bin/tevapi64.dll")
set(tevapi_DRIVER_TABLE "${_tevapi_prefix}/bin/tevdrivers.txt")
set(tevapi_DRIVER_TABLE_EXAMPLE "${_tevapi_prefix}/bin/tevdrivers.example.txt")
unset(_tevapi_prefix)

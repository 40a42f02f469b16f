# What the fuzz targets share: clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, C++20, and the simulated platform below the
# code under test. Each target is a project of its own that includes this
# file after project(); the normal builds never enter tests/fuzz.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "${PROJECT_NAME} needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
get_filename_component(TEV_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

set(TEV_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# tev_fuzz_target(<name> CODE <files under test> [PLATFORM <files> REPLACES <sim files>])
# builds fuzz_<name> from fuzz_<name>.cpp. The code under test gets the
# fuzzer's coverage; PLATFORM files stand in for the REPLACES files of
# src/platform/sim/.
function(tev_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "CODE;PLATFORM;REPLACES")
  file(GLOB platform CONFIGURE_DEPENDS ${TEV_ROOT}/src/platform/sim/*.cpp ${TEV_ROOT}/src/platform/*.cpp)
  foreach(file ${arg_REPLACES})
    list(REMOVE_ITEM platform ${TEV_ROOT}/src/platform/sim/${file})
  endforeach()
  add_library(fuzz_platform STATIC ${platform} ${arg_PLATFORM})
  target_include_directories(fuzz_platform PUBLIC ${TEV_ROOT}/include ${TEV_ROOT}/src)
  target_compile_options(fuzz_platform PRIVATE ${TEV_SANITIZERS})

  add_library(fuzz_${name}_lib STATIC ${arg_CODE})
  target_link_libraries(fuzz_${name}_lib PUBLIC fuzz_platform)
  target_compile_options(fuzz_${name}_lib PRIVATE ${TEV_SANITIZERS} -fsanitize=fuzzer-no-link)

  add_executable(fuzz_${name} fuzz_${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE fuzz_${name}_lib)
  target_compile_options(fuzz_${name} PRIVATE ${TEV_SANITIZERS} -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE ${TEV_SANITIZERS} -fsanitize=fuzzer)
endfunction()

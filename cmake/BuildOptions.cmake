# One INTERFACE target carries the language level, the warnings and the
# hardening defines; every target of the project links it.
add_library(tollmeter_build_options INTERFACE)
target_compile_features(tollmeter_build_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tollmeter_build_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)
target_compile_definitions(tollmeter_build_options INTERFACE _GLIBCXX_ASSERTIONS)
if(TOLLMETER_SANITIZE)
  target_compile_options(tollmeter_build_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tollmeter_build_options INTERFACE -fsanitize=address,undefined)
elseif(TOLLMETER_SANITIZE_UNDEFINED)
  target_compile_options(tollmeter_build_options INTERFACE
    -fsanitize=undefined -fno-sanitize-recover=undefined)
  target_link_options(tollmeter_build_options INTERFACE -fsanitize=undefined)
endif()
# The fuzz build (clang): every target is instrumented for libFuzzer's
# coverage and checked by AddressSanitizer and UndefinedBehaviorSanitizer;
# the fuzz targets themselves link libFuzzer.
if(TOLLMETER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOLLMETER_FUZZ needs clang (scripts/fuzz configures clang++-14)")
  endif()
  target_compile_options(tollmeter_build_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(tollmeter_build_options INTERFACE -fsanitize=address,undefined)
endif()
# GCC 12 takes the inlined copies of std::string concatenations for
# overlapping ones at -O3 (a Release build) and warns; a false alarm that
# -Werror would turn into a failed build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tollmeter_build_options INTERFACE -Wno-restrict)
endif()

# Included by the top-level CMakeLists.txt: builds fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into <build>/fuzz and adds one ctest test a target, which runs
# the target once over each input of fuzz/corpus/<target>/. Without clang and its libFuzzer
# nothing is added.
find_program(ORVELLE_CLANGXX NAMES clang++ clang++-14)
if(NOT ORVELLE_CLANGXX)
  message(STATUS "clang++ was not found: the fuzz targets are not built (scripts/install-deps.sh installs it)")
  return()
endif()
set(_probe ${CMAKE_BINARY_DIR}/fuzzprobe)
file(MAKE_DIRECTORY ${_probe})
file(WRITE ${_probe}/probe.cpp
  "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
execute_process(COMMAND ${ORVELLE_CLANGXX} -fsanitize=fuzzer,address,undefined probe.cpp -o probe
                WORKING_DIRECTORY ${_probe} RESULT_VARIABLE _fuzzer_ok OUTPUT_QUIET ERROR_QUIET)
if(NOT _fuzzer_ok EQUAL 0)
  message(STATUS "clang's libFuzzer is missing: the fuzz targets are not built (scripts/install-deps.sh installs it)")
  return()
endif()

include(ExternalProject)
set(ORVELLE_FUZZ_TARGETS fuzz_inifile fuzz_profile fuzz_timevalues fuzz_probe fuzz_progress fuzz_tmplist)
set(_byproducts)
foreach(_t IN LISTS ORVELLE_FUZZ_TARGETS)
  list(APPEND _byproducts ${CMAKE_BINARY_DIR}/fuzz/${_t})
endforeach()
ExternalProject_Add(orvelle_fuzz
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${ORVELLE_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${_byproducts})

if(BUILD_TESTING)
  foreach(_t IN LISTS ORVELLE_FUZZ_TARGETS)
    # -runs=0 with a folder: every input once, no new ones.
    add_test(NAME ${_t}_corpus
             COMMAND ${CMAKE_BINARY_DIR}/fuzz/${_t} -runs=0 ${CMAKE_SOURCE_DIR}/fuzz/corpus/${_t})
    set_tests_properties(${_t}_corpus PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1"
      TIMEOUT 600)
  endforeach()
endif()

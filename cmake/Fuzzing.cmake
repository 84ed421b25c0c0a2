# Compiler and flags of the fuzzing build (ZELK_FUZZ=ON): clang with libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer. Every target of this build is instrumented for coverage and
# the sanitizers; only the fuzz targets link the libFuzzer driver (ZELK_FUZZER_LINK_FLAG).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZELK_FUZZ needs clang++ (configure a separate build folder with "
                        "-DCMAKE_CXX_COMPILER=clang++); found ${CMAKE_CXX_COMPILER_ID}")
endif()

# Undefined behaviour stops the run (no recovery), so that libFuzzer records it as a crash.
set(ZELK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
add_compile_options(${ZELK_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
add_link_options(-fsanitize=address,undefined)
set(ZELK_FUZZER_LINK_FLAG -fsanitize=fuzzer)

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
]] ZELK_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT ZELK_HAVE_LIBFUZZER)
    message(FATAL_ERROR "clang cannot link a libFuzzer target: install the clang and "
                        "libfuzzer-NN-dev packages of the same version")
endif()

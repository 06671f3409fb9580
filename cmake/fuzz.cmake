# SPDX-License-Identifier: Zlib
# TEVRIN_FUZZ builds the libFuzzer targets of tests/fuzz, with the library
# they drive instrumented for coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer. It needs clang; use a build directory of its own.
option(TEVRIN_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TEVRIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TEVRIN_FUZZ needs clang: configure with CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # After the library is defined, whatever the order of this file's include.
    cmake_language(DEFER CALL include ${CMAKE_SOURCE_DIR}/tests/fuzz/targets.cmake)
endif()

# SPDX-License-Identifier: Zlib
# libFuzzer targets: clang only, configured with TEVRIN_FUZZ (cmake/fuzz.cmake).
add_executable(title_fuzz ${CMAKE_CURRENT_LIST_DIR}/title_fuzz.cpp)
target_link_libraries(title_fuzz PRIVATE tevrin_core)
target_link_options(title_fuzz PRIVATE -fsanitize=fuzzer)

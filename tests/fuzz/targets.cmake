# SPDX-License-Identifier: Zlib
# libFuzzer targets: clang only, configured with TEVRIN_FUZZ (cmake/fuzz.cmake).
add_executable(title_fuzz ${CMAKE_CURRENT_LIST_DIR}/title_fuzz.cpp)
target_link_libraries(title_fuzz PRIVATE tevrin_core)
target_link_options(title_fuzz PRIVATE -fsanitize=fuzzer)

add_executable(settings_fuzz ${CMAKE_CURRENT_LIST_DIR}/settings_fuzz.cpp)
target_link_libraries(settings_fuzz PRIVATE tevrin_rain)
target_link_options(settings_fuzz PRIVATE -fsanitize=fuzzer)

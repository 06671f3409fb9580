# SPDX-License-Identifier: Zlib
# A release build does not depend on the folders it is built in: paths in
# debug information and __FILE__ are written relative to them.
add_compile_options(
    $<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>
    $<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>)

# SPDX-License-Identifier: Zlib
# shellcheck shell=bash
# What the bench scripts share. Sourced, from the source's top folder.

# Configures the build folder `build` with the tests (the benchmarks come
# with them) and builds the targets named.
build_targets() {
    cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
    cmake --build build -j "$(nproc)" --target "$@" >/dev/null
}

# Clock ticks of processor time the process has used, all its threads.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# SPDX-License-Identifier: Zlib
# What the configure checks of libsdl2-ttf with emscripten-3.1.6 found, written by
# TEVRIN_RECORD_ANSWERS=1 scripts/web-deps (see cmake_build in scripts/source-deps.sh).
set(LIBC_IS_GLIBC "" CACHE INTERNAL "Have symbol __GLIBC__")

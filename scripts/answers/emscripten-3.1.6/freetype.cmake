# SPDX-License-Identifier: Zlib
# What the configure checks of freetype with emscripten-3.1.6 found, written by
# TEVRIN_RECORD_ANSWERS=1 scripts/web-deps (see cmake_build in scripts/source-deps.sh).
set(HAVE_FCNTL_H "1" CACHE INTERNAL "Have include fcntl.h")
set(HAVE_UNISTD_H "1" CACHE INTERNAL "Have include unistd.h")

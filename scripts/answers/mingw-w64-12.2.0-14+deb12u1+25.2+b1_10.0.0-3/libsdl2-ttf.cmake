# SPDX-License-Identifier: Zlib
# What the configure checks of libsdl2-ttf with mingw-w64-12.2.0-14+deb12u1+25.2+b1_10.0.0-3 found, written by
# TEVRIN_RECORD_ANSWERS=1 scripts/windows-deps (see cmake_build in scripts/source-deps.sh).
set(LIBC_IS_GLIBC "" CACHE INTERNAL "Have symbol __GLIBC__")

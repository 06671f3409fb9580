# SPDX-License-Identifier: Zlib
# Toolchain for a Linux build for another Debian architecture, with Debian's
# cross compilers and the libraries multiarch installs beside the native ones:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DDEB_HOST_ARCH=arm64
# The Debian package then carries that architecture.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEB_HOST_ARCH)
if(NOT DEB_HOST_ARCH)
    message(FATAL_ERROR "set DEB_HOST_ARCH to a Debian architecture (arm64, armhf)")
endif()
execute_process(COMMAND dpkg-architecture -a${DEB_HOST_ARCH} -qDEB_HOST_GNU_TYPE
                OUTPUT_VARIABLE gnu_type OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-architecture -a${DEB_HOST_ARCH} -qDEB_HOST_GNU_CPU
                OUTPUT_VARIABLE gnu_cpu OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${gnu_cpu})
set(CMAKE_C_COMPILER ${gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)
# Packages are found in the architecture's multiarch folders (/usr/lib/<triplet>)
# and nowhere that holds the build machine's own.
set(CMAKE_LIBRARY_ARCHITECTURE ${gnu_type})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${gnu_type}/pkgconfig:/usr/share/pkgconfig)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DEB_HOST_ARCH})

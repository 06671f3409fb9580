# SPDX-License-Identifier: Zlib
# Toolchain for a Linux build for another Debian architecture, with Debian's
# cross compilers and the libraries multiarch installs beside the native ones:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DDEB_HOST_ARCH=arm64
# The Debian package then carries that architecture.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEB_HOST_ARCH)
if(NOT DEB_HOST_ARCH)
    message(FATAL_ERROR "set DEB_HOST_ARCH to a Debian architecture (arm64, armhf)")
endif()
foreach(name GNU_TYPE GNU_CPU MULTIARCH)
    execute_process(COMMAND dpkg-architecture -a${DEB_HOST_ARCH} -qDEB_HOST_${name}
                    OUTPUT_VARIABLE DEB_HOST_${name} OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DEB_HOST_GNU_CPU})
set(CMAKE_C_COMPILER ${DEB_HOST_GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${DEB_HOST_GNU_TYPE}-g++)
# Packages are found in the architecture's multiarch folders (/usr/lib/<triplet>)
# and nowhere that holds the build machine's own.
set(CMAKE_LIBRARY_ARCHITECTURE ${DEB_HOST_MULTIARCH})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${DEB_HOST_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DEB_HOST_ARCH})

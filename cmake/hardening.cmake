# SPDX-License-Identifier: Zlib
# TEVRIN_HARDEN: the compiler and linker flags of a Debian package build,
# from dpkg-buildflags with every hardening feature (PIE, stack protector,
# _FORTIFY_SOURCE, full RELRO, BIND_NOW), plus stack-clash protection and
# control-flow protection, which GCC has but Debian 12 does not add. The
# release preset turns it on; _FORTIFY_SOURCE needs optimisation, so the
# debug builds leave it off.
option(TEVRIN_HARDEN "Build with Debian's hardened build flags" OFF)
if(NOT TEVRIN_HARDEN)
    return()
endif()

# The flags of the architecture built for, which differs from the build
# machine's when cross-compiling.
find_program(DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
set(target_triplet "")
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(target_triplet -t ${CMAKE_LIBRARY_ARCHITECTURE})
endif()
execute_process(
    COMMAND ${DPKG_ARCHITECTURE} ${target_triplet} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE deb_host_arch OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${deb_host_arch}
                DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # dpkg-buildflags maps the folder it ran in; cmake/reproducible.cmake
    # maps the source and build folders wherever they are. The optimisation
    # stays the build type's.
    list(FILTER flags EXCLUDE REGEX "^-f(file|debug)-prefix-map=|^-O")
    set(deb_${kind} ${flags})
endforeach()
message(STATUS "Hardened build for ${deb_host_arch}: ${deb_CPPFLAGS} ${deb_CXXFLAGS} ${deb_LDFLAGS}")

add_compile_options(${deb_CPPFLAGS} ${deb_CXXFLAGS} -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
    # The linker marks the program as using indirect-branch tracking and
    # shadow stacks only when every object it links says so, and Debian 12's
    # C library start files (crt1.o, crti.o, crtn.o) are built without the
    # marking; GCC's own start files and all of the program's code have it.
    add_link_options(-Wl,-z,ibt -Wl,-z,shstk)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    add_compile_options(-mbranch-protection=standard)
endif()
add_link_options(${deb_LDFLAGS})

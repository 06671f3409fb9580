# SPDX-License-Identifier: Zlib
# The wallpaper on wlroots compositors: libwayland-client with the layer
# shell, whose protocol travels with the source, and xdg-output from
# wayland-protocols for each output's place; wayland-scanner turns them into
# code. The layer shell names xdg-shell's popups, so that comes too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
    message(FATAL_ERROR "wayland-protocols is missing: ./scripts/deps.sh names it")
endif()
# The scanner runs on the build machine, also when building for another.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

set(wayland_protocols
    ${CMAKE_SOURCE_DIR}/src/wallpaper/wayland/wlr-layer-shell-unstable-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml)
set(wayland_generated ${CMAKE_BINARY_DIR}/generated/wayland)
foreach(xml ${wayland_protocols})
    get_filename_component(name ${xml} NAME_WE)
    set(header ${wayland_generated}/${name}-client-protocol.h)
    set(code ${wayland_generated}/${name}-protocol.c)
    add_custom_command(
        OUTPUT ${header} ${code}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${wayland_generated}
        COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
        COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
        DEPENDS ${xml}
        COMMENT "Generating the ${name} protocol's code"
        VERBATIM)
    list(APPEND wayland_sources ${header} ${code})
    list(APPEND wayland_headers ${header})
endforeach()
# The headers alone, for clang-tidy (scripts/lint), which compiles nothing.
add_custom_target(tevrin_wayland_headers DEPENDS ${wayland_headers})

# The generated code is C: built as such, without the C++ warnings.
enable_language(C)
add_library(tevrin_wayland_protocols STATIC ${wayland_sources})
target_include_directories(tevrin_wayland_protocols PUBLIC ${wayland_generated})
target_link_libraries(tevrin_wayland_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)

target_sources(tevrin_wallpaper PRIVATE
    src/wallpaper/wayland/buffers.cpp
    src/wallpaper/wayland/wayland.cpp)
target_link_libraries(tevrin_wallpaper PRIVATE tevrin_wayland_protocols)

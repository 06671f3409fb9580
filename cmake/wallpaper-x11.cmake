# SPDX-License-Identifier: Zlib
# The wallpaper on X11: a desktop window a monitor, through Xlib and its
# extensions.
find_package(X11 REQUIRED)
foreach(extension Xrandr Xext Xfixes Xss)
    if(NOT X11_${extension}_FOUND)
        message(FATAL_ERROR "lib${extension} is missing: ./scripts/deps.sh names its -dev package")
    endif()
endforeach()
target_sources(tevrin_wallpaper PRIVATE
    src/wallpaper/x11/cover.cpp
    src/wallpaper/x11/desktop.cpp
    src/wallpaper/x11/wallpaper.cpp
    src/wallpaper/x11/window.cpp)
target_link_libraries(tevrin_wallpaper PRIVATE X11::X11 X11::Xrandr X11::Xext X11::Xfixes X11::Xss)

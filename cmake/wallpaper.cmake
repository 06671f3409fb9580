# SPDX-License-Identifier: Zlib
# tevrin-wallpaper: the rain below every window, a rain a monitor. The core
# is the window systems' common part; each has its own folder.

add_library(tevrin_wallpaper_core STATIC
    src/wallpaper/autostart.cpp
    src/wallpaper/instance.cpp
    src/wallpaper/monitor.cpp
    src/wallpaper/options.cpp
    src/wallpaper/signals.cpp)
target_link_libraries(tevrin_wallpaper_core PUBLIC tevrin_rain)

add_executable(tevrin_wallpaper src/wallpaper/main.cpp)
set_target_properties(tevrin_wallpaper PROPERTIES OUTPUT_NAME tevrin-wallpaper)
target_compile_definitions(tevrin_wallpaper PRIVATE TEVRIN_VERSION="${PROJECT_VERSION}")
target_link_libraries(tevrin_wallpaper PRIVATE tevrin_wallpaper_core)

include(cmake/wallpaper-x11.cmake)
# The Wayland side adds its files to tevrin_wallpaper from its own; without
# it, a line that says so.
if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/wallpaper-wayland.cmake)
    include(cmake/wallpaper-wayland.cmake)
else()
    target_sources(tevrin_wallpaper PRIVATE src/wallpaper/no_wayland.cpp)
endif()

# SPDX-License-Identifier: Zlib
# The screen saver: the rain alone, over every screen or inside a window it is
# handed, one frame a tick. The platform's entry reads how it was asked to run.
add_library(tevrin_saver_core STATIC src/saver/saver.cpp)
target_link_libraries(tevrin_saver_core PUBLIC tevrin_rain)

if(EMSCRIPTEN)
    return()  # saver.html: cmake/web.cmake, with pixels and a wait of its own
endif()
target_sources(tevrin_saver_core PRIVATE src/saver/desktop/window.cpp)

if(WIN32)
    return()  # tevrin.scr: cmake/windows.cmake
endif()

find_package(X11 REQUIRED)
add_executable(tevrin_saver src/saver/linux/entry.cpp src/saver/linux/window.cpp)
set_target_properties(tevrin_saver PROPERTIES OUTPUT_NAME tevrin-saver)
target_link_libraries(tevrin_saver PRIVATE tevrin_saver_core X11::X11)

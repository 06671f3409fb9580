# SPDX-License-Identifier: Zlib
# The Windows build: WinMain and the Win32 resource calls, the resources in the
# executable's resource section, a 64-bit GUI-subsystem program and screen
# saver with the libraries linked in, the console program tevrin-term (see
# cmake/term.cmake), and a zip with them.
enable_language(RC)

target_sources(tevrin_rain PRIVATE src/platform/windows/resources.cpp src/platform/windows/scale.cpp)
target_sources(tevrin_core PRIVATE
    src/app/windows/tell.cpp
    src/app/windows/title.cpp
    src/app/windows/yield.cpp)
# The terminal program reads SDL's headers through the field's, never its main.
target_compile_definitions(tevrin_field PUBLIC SDL_MAIN_HANDLED WIN32_LEAN_AND_MEAN NOMINMAX)

# What both .rc files take in: windres cannot tell the build.
set(rc_depends
    ${CMAKE_SOURCE_DIR}/resources/LiberationMono-Bold.ttf
    ${CMAKE_SOURCE_DIR}/resources/NotoSansMonoCJKjp-Katakana.otf
    ${CMAKE_SOURCE_DIR}/resources/icon.ico
    ${CMAKE_SOURCE_DIR}/resources/tevrin.manifest
    ${CMAKE_SOURCE_DIR}/resources/tevrin-saver.manifest)
set(rc_file ${CMAKE_SOURCE_DIR}/resources/tevrin.rc)
set_source_files_properties(${rc_file} PROPERTIES
    COMPILE_OPTIONS "-I${CMAKE_SOURCE_DIR}/resources"
    OBJECT_DEPENDS "${rc_depends}")

# The program and the benchmark look their resources up in themselves.
add_library(tevrin_resources OBJECT ${rc_file})
# No C++ runtime DLLs to ship, nor to find for the benchmark.
target_link_options(tevrin_rain INTERFACE -static-libgcc -static-libstdc++)

add_executable(tevrin WIN32 src/main.cpp src/app/windows/entry.cpp src/platform/windows/arguments.cpp)
target_link_libraries(tevrin PRIVATE tevrin_resources shell32)

# tevrin.scr, with resources of its own: the name the Screen Saver settings
# list, and a version.
include(cmake/saver.cmake)
set(saver_rc ${CMAKE_SOURCE_DIR}/resources/tevrin-saver.rc)
set_source_files_properties(${saver_rc} PROPERTIES
    COMPILE_OPTIONS "-I${CMAKE_SOURCE_DIR}/resources;-I${CMAKE_SOURCE_DIR}/src"
    COMPILE_DEFINITIONS "TEVRIN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};TEVRIN_VERSION_MINOR=${PROJECT_VERSION_MINOR};TEVRIN_VERSION_PATCH=${PROJECT_VERSION_PATCH}"
    OBJECT_DEPENDS "${rc_depends};${CMAKE_SOURCE_DIR}/src/saver/windows/dialog.h")
add_executable(tevrin_scr WIN32
    src/saver/windows/entry.cpp
    src/saver/windows/arguments.cpp
    src/saver/windows/dialog.cpp
    src/saver/windows/preview.cpp
    src/saver/windows/store.cpp
    src/saver/windows/values.cpp
    ${saver_rc})
set_target_properties(tevrin_scr PROPERTIES OUTPUT_NAME tevrin SUFFIX .scr)
# The dialog's trackbars and colour picker, and the registry.
target_link_libraries(tevrin_scr PRIVATE tevrin_saver_core comctl32 comdlg32 advapi32)
# What is shipped carries no symbols: half the size, with the libraries in.
target_link_options(tevrin PRIVATE -s)
target_link_options(tevrin_scr PRIVATE -s)

# The Wine tests' helper, built on demand (scripts/windows-saver-test and
# scripts/windows-settings-test).
add_executable(tevrin_saver_probe EXCLUDE_FROM_ALL tests/windows/saver_probe.cpp)
target_include_directories(tevrin_saver_probe PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tevrin_saver_probe PRIVATE version shell32)
target_link_options(tevrin_saver_probe PRIVATE -static-libgcc -static-libstdc++)

# The libraries' licences, which scripts/windows-deps collects beside them:
# several ask that a binary carry their notice.
list(GET CMAKE_PREFIX_PATH 0 deps_prefix)
file(GLOB notices ${deps_prefix}/share/licences/*.txt)

set(zip ${CMAKE_BINARY_DIR}/tevrin-win64.zip)
add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=$<TARGET_FILE:tevrin>;$<TARGET_FILE:tevrin_scr>;$<TARGET_FILE:tevrin_term>" -DZIP=${zip}
            "-DEXTRA=${CMAKE_SOURCE_DIR}/LICENSE;${CMAKE_SOURCE_DIR}/resources/LiberationMono-LICENSE.txt;${CMAKE_SOURCE_DIR}/resources/NotoSansCJK-LICENSE.txt"
            "-DNOTICES=${notices}" -DOBJDUMP=${CMAKE_OBJDUMP}
            "-DDIRS=$<TARGET_FILE_DIR:SDL2::SDL2>;$<TARGET_FILE_DIR:SDL2_ttf::SDL2_ttf>;$<TARGET_FILE_DIR:SDL2_image::SDL2_image>;$<TARGET_FILE_DIR:SDL2_mixer::SDL2_mixer>"
            -P ${CMAKE_SOURCE_DIR}/cmake/windows-zip.cmake
    DEPENDS tevrin tevrin_scr tevrin_term ${CMAKE_SOURCE_DIR}/cmake/windows-zip.cmake ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/resources/LiberationMono-LICENSE.txt
            ${CMAKE_SOURCE_DIR}/resources/NotoSansCJK-LICENSE.txt ${notices}
    COMMENT "Packing tevrin-win64.zip"
    VERBATIM)
add_custom_target(windows-zip ALL DEPENDS ${zip})

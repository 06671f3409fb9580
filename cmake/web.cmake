# SPDX-License-Identifier: Zlib
# The web build: the program as WebAssembly with its loader and its own page
# in the build directory, the screen saver as a second page over the whole
# browser window (saver.html, with what makes it work offline and install),
# and tevrin-web.zip of them. Both hand the browser its turn through Asyncify.
target_sources(tevrin_core PRIVATE src/app/web/yield.cpp src/app/web/tell.cpp)
target_sources(tevrin_rain PRIVATE src/platform/web/scale.cpp)

add_executable(tevrin src/main.cpp src/app/linux/entry.cpp)
set_target_properties(tevrin PROPERTIES SUFFIX .js)
set(library ${CMAKE_SOURCE_DIR}/src/app/web/library.js)
target_link_options(tevrin PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH
    -sENVIRONMENT=web --js-library=${library} -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=tevrin_sdl_helpers)
set_property(TARGET tevrin APPEND PROPERTY LINK_DEPENDS ${library})

# What both pages tell the program, and how it answers them.
set(page ${CMAKE_BINARY_DIR}/index.html)
configure_file(${CMAKE_SOURCE_DIR}/src/app/web/index.html ${page} COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/app/web/module.js ${CMAKE_BINARY_DIR}/module.js COPYONLY)

# The saver: its own pixels and wait (src/saver/web/), no audio, no images.
include(cmake/saver.cmake)
add_executable(tevrin_saver src/saver/web/entry.cpp src/saver/web/window.cpp)
set_target_properties(tevrin_saver PROPERTIES OUTPUT_NAME tevrin-saver SUFFIX .js)
target_link_libraries(tevrin_saver PRIVATE tevrin_saver_core)
set(saver_web ${CMAKE_SOURCE_DIR}/src/saver/web)
target_link_options(tevrin_saver PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH
    -sENVIRONMENT=web --js-library=${library} --js-library=${saver_web}/library.js
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=tevrin_sdl_helpers)
set_property(TARGET tevrin_saver APPEND PROPERTY LINK_DEPENDS ${library} ${saver_web}/library.js)
# The service worker's cache is named after the version, so that a new one
# replaces what an older one kept.
configure_file(${saver_web}/saver.html ${CMAKE_BINARY_DIR}/saver.html COPYONLY)
configure_file(${saver_web}/saver.webmanifest ${CMAKE_BINARY_DIR}/saver.webmanifest COPYONLY)
configure_file(${saver_web}/saver-worker.js ${CMAKE_BINARY_DIR}/saver-worker.js @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/icon-192.png ${CMAKE_BINARY_DIR}/icon-192.png COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/icon-512.png ${CMAKE_BINARY_DIR}/icon-512.png COPYONLY)
set(saver_files saver.html saver-worker.js saver.webmanifest icon-192.png icon-512.png
    tevrin-saver.js tevrin-saver.wasm)

# The licences go with the files: the program's, the fonts' and those of the
# libraries linked in, which scripts/web-deps collects beside them.
list(GET CMAKE_PREFIX_PATH 0 deps_prefix)
file(GLOB notices ${deps_prefix}/share/licences/*.txt)
file(COPY ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/resources/LiberationMono-LICENSE.txt
     ${CMAKE_SOURCE_DIR}/resources/NotoSansCJK-LICENSE.txt DESTINATION ${CMAKE_BINARY_DIR})
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/licences)
if(notices)
    file(COPY ${notices} DESTINATION ${CMAKE_BINARY_DIR}/licences)
endif()
file(GLOB notice_entries RELATIVE ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/licences/*.txt)
list(SORT notice_entries)

set(zip ${CMAKE_BINARY_DIR}/tevrin-web.zip)
add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip index.html module.js tevrin.js tevrin.wasm
            ${saver_files} LICENSE LiberationMono-LICENSE.txt NotoSansCJK-LICENSE.txt
            ${notice_entries}
    DEPENDS tevrin ${page} ${CMAKE_SOURCE_DIR}/src/app/web/module.js tevrin_saver
            ${CMAKE_SOURCE_DIR}/resources/icon-192.png ${CMAKE_SOURCE_DIR}/resources/icon-512.png
            ${saver_web}/saver.html
            ${saver_web}/saver.webmanifest ${saver_web}/saver-worker.js
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing tevrin-web.zip"
    VERBATIM)
add_custom_target(web-zip ALL DEPENDS ${zip})

# SDL2_mixer's static package does not name opus and ogg, which opusfile needs.
find_library(OPUS_LIBRARY opus REQUIRED)
find_library(OGG_LIBRARY ogg REQUIRED)
target_link_libraries(tevrin PRIVATE ${OPUS_LIBRARY} ${OGG_LIBRARY})

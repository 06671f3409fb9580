# SPDX-License-Identifier: Zlib
# The web build: the program as WebAssembly with its loader and its own page
# in the build directory, and tevrin-web.zip of the three. The frame loop hands
# the browser its turn through Asyncify.
target_sources(tevrin_core PRIVATE src/app/web/yield.cpp src/app/web/tell.cpp)
target_sources(tevrin_rain PRIVATE src/platform/web/scale.cpp)

add_executable(tevrin src/main.cpp src/app/linux/entry.cpp)
set_target_properties(tevrin PROPERTIES SUFFIX .js)
set(library ${CMAKE_SOURCE_DIR}/src/app/web/library.js)
target_link_options(tevrin PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH
    -sENVIRONMENT=web --js-library=${library} -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=tevrin_sdl_helpers)
set_property(TARGET tevrin APPEND PROPERTY LINK_DEPENDS ${library})

set(page ${CMAKE_BINARY_DIR}/index.html)
configure_file(${CMAKE_SOURCE_DIR}/src/app/web/index.html ${page} COPYONLY)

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
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip index.html tevrin.js tevrin.wasm
            LICENSE LiberationMono-LICENSE.txt NotoSansCJK-LICENSE.txt ${notice_entries}
    DEPENDS tevrin ${page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing tevrin-web.zip"
    VERBATIM)
add_custom_target(web-zip ALL DEPENDS ${zip})

# SDL2_mixer's static package does not name opus and ogg, which opusfile needs.
find_library(OPUS_LIBRARY opus REQUIRED)
find_library(OGG_LIBRARY ogg REQUIRED)
target_link_libraries(tevrin PRIVATE ${OPUS_LIBRARY} ${OGG_LIBRARY})

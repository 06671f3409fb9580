# SPDX-License-Identifier: Zlib
# The web build: the program as WebAssembly with its loader and its own page
# in the build directory, the screen saver as a second page over the whole
# browser window (saver.html, with what makes it work offline and install),
# and tevrin-web.zip of them; the saver's page again as the Windows wallpaper
# hosts take it, in tevrin-lively.zip and tevrin-wallpaper-engine.zip. Both
# hand the browser its turn through Asyncify.
target_sources(tevrin_core PRIVATE src/app/web/yield.cpp src/app/web/tell.cpp)
target_sources(tevrin_rain PRIVATE src/platform/web/scale.cpp)

set(app_web ${CMAKE_SOURCE_DIR}/src/app/web)
set(library ${app_web}/library.js)
# What the pages call to hand a program settings while it runs (module.js).
set(live_options -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=stringToUTF8,lengthBytesUTF8,UTF8ToString)
add_executable(tevrin src/main.cpp src/app/linux/entry.cpp src/app/web/live.cpp)
set_target_properties(tevrin PROPERTIES SUFFIX .js)
target_link_options(tevrin PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH
    -sENVIRONMENT=web --js-library=${library} -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=tevrin_sdl_helpers
    ${live_options})
set_property(TARGET tevrin APPEND PROPERTY LINK_DEPENDS ${library})

# What both pages tell the program, and how it answers them; their panel.
set(page ${CMAKE_BINARY_DIR}/index.html)
configure_file(${app_web}/index.html ${page} COPYONLY)
set(page_files module.js panel.js panel.css)
foreach(file IN LISTS page_files)
    configure_file(${app_web}/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
endforeach()

# The saver: its own pixels and wait (src/saver/web/), no audio, no images.
# Once for a web server, and once in one file, the WebAssembly inside the
# .js, for a page opened from a file: browsers fetch nothing from a file:
# address, which is how the .wasm is loaded otherwise.
include(cmake/saver.cmake)
set(saver_web ${CMAKE_SOURCE_DIR}/src/saver/web)
function(add_saver target directory)
    add_executable(${target} src/saver/web/entry.cpp src/saver/web/window.cpp src/app/web/live.cpp)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME tevrin-saver SUFFIX .js
        RUNTIME_OUTPUT_DIRECTORY ${directory})
    target_link_libraries(${target} PRIVATE tevrin_saver_core)
    target_link_options(${target} PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH
        -sENVIRONMENT=web --js-library=${library} --js-library=${saver_web}/library.js
        -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=tevrin_sdl_helpers ${live_options} ${ARGN})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${library} ${saver_web}/library.js)
endfunction()
add_saver(tevrin_saver ${CMAKE_BINARY_DIR})
set(hosted ${CMAKE_BINARY_DIR}/hosted)
add_saver(tevrin_saver_hosted ${hosted} -sSINGLE_FILE=1)
# The hosts' page has no panel, and is no app to install: a manifest is
# fetched, which a page opened from a file cannot.
set(SAVER_PANEL 1)
set(SAVER_MANIFEST "<link rel=\"manifest\" href=\"saver.webmanifest\">")
configure_file(${saver_web}/saver.html ${CMAKE_BINARY_DIR}/saver.html @ONLY)
set(SAVER_PANEL 0)
set(SAVER_MANIFEST "")
configure_file(${saver_web}/saver.html ${hosted}/saver.html @ONLY)
configure_file(${saver_web}/hosts.js ${CMAKE_BINARY_DIR}/hosts.js COPYONLY)
configure_file(${saver_web}/saver.webmanifest ${CMAKE_BINARY_DIR}/saver.webmanifest COPYONLY)
# The service worker's cache is named after the version, so that a new one
# replaces what an older one kept.
configure_file(${saver_web}/saver-worker.js ${CMAKE_BINARY_DIR}/saver-worker.js @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/icon-192.png ${CMAKE_BINARY_DIR}/icon-192.png COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/icon-512.png ${CMAKE_BINARY_DIR}/icon-512.png COPYONLY)
set(saver_files saver.html saver-worker.js saver.webmanifest hosts.js icon-192.png icon-512.png
    tevrin-saver.js tevrin-saver.wasm)
set(hosted_files saver.html ${page_files} hosts.js icon-192.png icon-512.png tevrin-saver.js)
# The hosts' page beside its description for each host.
foreach(file ${app_web}/module.js ${app_web}/panel.js ${app_web}/panel.css ${saver_web}/hosts.js
        ${CMAKE_SOURCE_DIR}/resources/icon-192.png
        ${CMAKE_SOURCE_DIR}/resources/icon-512.png ${saver_web}/lively/LivelyInfo.json
        ${saver_web}/lively/LivelyProperties.json ${saver_web}/wallpaper-engine/project.json)
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${hosted}/${name} COPYONLY)
endforeach()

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

set(licence_files LICENSE LiberationMono-LICENSE.txt NotoSansCJK-LICENSE.txt ${notice_entries})
file(REMOVE_RECURSE ${hosted}/licences)
foreach(file IN LISTS licence_files)
    configure_file(${CMAKE_BINARY_DIR}/${file} ${hosted}/${file} COPYONLY)
endforeach()

# The sources the pages are made of, for the zips to follow them.
set(page_sources ${page} ${app_web}/module.js ${app_web}/panel.js ${app_web}/panel.css
    ${CMAKE_SOURCE_DIR}/resources/icon-192.png ${CMAKE_SOURCE_DIR}/resources/icon-512.png
    ${saver_web}/saver.html ${saver_web}/hosts.js ${saver_web}/saver.webmanifest
    ${saver_web}/saver-worker.js)
set(zip ${CMAKE_BINARY_DIR}/tevrin-web.zip)
add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip index.html ${page_files} tevrin.js tevrin.wasm
            ${saver_files} ${licence_files}
    DEPENDS tevrin tevrin_saver ${page_sources}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing tevrin-web.zip"
    VERBATIM)
# Each host's zip: its own description of the page and its controls, then
# the page; dated SOURCE_DATE_EPOCH when it is set (cmake -E tar reads it).
set(lively ${CMAKE_BINARY_DIR}/tevrin-lively.zip)
add_custom_command(
    OUTPUT ${lively}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${lively} --format=zip LivelyInfo.json LivelyProperties.json
            ${hosted_files} ${licence_files}
    DEPENDS tevrin_saver_hosted ${page_sources} ${saver_web}/lively/LivelyInfo.json
            ${saver_web}/lively/LivelyProperties.json
    WORKING_DIRECTORY ${hosted}
    COMMENT "Packing tevrin-lively.zip"
    VERBATIM)
set(engine ${CMAKE_BINARY_DIR}/tevrin-wallpaper-engine.zip)
add_custom_command(
    OUTPUT ${engine}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${engine} --format=zip project.json ${hosted_files}
            ${licence_files}
    DEPENDS tevrin_saver_hosted ${page_sources} ${saver_web}/wallpaper-engine/project.json
    WORKING_DIRECTORY ${hosted}
    COMMENT "Packing tevrin-wallpaper-engine.zip"
    VERBATIM)
add_custom_target(web-zip ALL DEPENDS ${zip} ${lively} ${engine})

# SDL2_mixer's static package does not name opus and ogg, which opusfile needs.
find_library(OPUS_LIBRARY opus REQUIRED)
find_library(OGG_LIBRARY ogg REQUIRED)
target_link_libraries(tevrin PRIVATE ${OPUS_LIBRARY} ${OGG_LIBRARY})

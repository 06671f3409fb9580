# SPDX-License-Identifier: Zlib
# tevrin-term: the rain in a terminal, on the C and C++ runtime alone.

# All of it but the entry point, for the tests too.
add_library(tevrin_term_core STATIC
    src/term/grid.cpp
    src/term/options.cpp
    src/term/term.cpp)
target_link_libraries(tevrin_term_core PUBLIC tevrin_field)
target_compile_definitions(tevrin_term_core PRIVATE TEVRIN_VERSION="${PROJECT_VERSION}")
if(WIN32)
    set(term_platform windows)
else()
    set(term_platform posix)
endif()
target_sources(tevrin_term_core PRIVATE src/term/${term_platform}/terminal.cpp)

add_executable(tevrin_term src/term/${term_platform}/entry.cpp)
target_link_libraries(tevrin_term PRIVATE tevrin_term_core)
set_target_properties(tevrin_term PROPERTIES OUTPUT_NAME tevrin-term)
if(WIN32)
    # A console program of one file: the UTF-16 command line, no runtime DLLs,
    # no symbols.
    target_sources(tevrin_term PRIVATE src/platform/windows/arguments.cpp)
    target_link_libraries(tevrin_term PRIVATE shell32)
    target_link_options(tevrin_term PRIVATE -static-libgcc -static-libstdc++ -s)
endif()

# SPDX-License-Identifier: Zlib
# TEVRIN_SANITIZE builds the program, its library and its tests with
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer. Any
# finding aborts the process so that no test can pass over it.
option(TEVRIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TEVRIN_SANITIZE)
    set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
    add_compile_options(${sanitize_flags})
    add_link_options(${sanitize_flags})
    # The runtime's options and the third-party leak suppressions go into
    # every target made from here on.
    add_library(tevrin_sanitize_defaults OBJECT ${CMAKE_SOURCE_DIR}/tests/sanitizers/defaults.cpp)
    link_libraries(tevrin_sanitize_defaults)
endif()

# SPDX-License-Identifier: Zlib
# The Windows installer, tevrin-<version>-x64.msi, of what the zip carries:
# made by Debian's wixl (cmake/windows-msi.cmake), with the summary
# information pinned for a reproducible package.
find_program(WIXL wixl REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
string(REGEX REPLACE " *<.*>" "" publisher "${TEVRIN_MAINTAINER}")

# What does not change with the version; scripts/windows-msi-test makes a
# newer package with it too.
set(msi_settings ${CMAKE_BINARY_DIR}/msi-settings.cmake)
file(CONFIGURE OUTPUT ${msi_settings} @ONLY CONTENT [[
set(STAGE "@CMAKE_BINARY_DIR@/tevrin-win64")
set(WXS "@CMAKE_SOURCE_DIR@/packaging/windows/tevrin.wxs.in")
set(ICON "@CMAKE_SOURCE_DIR@/resources/icon.ico")
set(PUBLISHER "@publisher@")
set(HOMEPAGE "@TEVRIN_HOMEPAGE@")
set(WIXL "@WIXL@")
set(PYTHON "@Python3_EXECUTABLE@")
set(PIN "@CMAKE_SOURCE_DIR@/packaging/windows/pin-summary.py")
]])

set(msi ${CMAKE_BINARY_DIR}/tevrin-${PROJECT_VERSION}-x64.msi)
add_custom_command(
    OUTPUT ${msi}
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${msi_settings} -DVERSION=${PROJECT_VERSION} -DMSI=${msi}
            -P ${CMAKE_SOURCE_DIR}/cmake/windows-msi.cmake
    DEPENDS ${CMAKE_BINARY_DIR}/tevrin-win64.zip ${msi_settings}
            ${CMAKE_SOURCE_DIR}/cmake/windows-msi.cmake
            ${CMAKE_SOURCE_DIR}/packaging/windows/tevrin.wxs.in
            ${CMAKE_SOURCE_DIR}/packaging/windows/pin-summary.py
            ${CMAKE_SOURCE_DIR}/resources/icon.ico
    COMMENT "Making tevrin-${PROJECT_VERSION}-x64.msi"
    VERBATIM)
add_custom_target(windows-msi ALL DEPENDS ${msi})

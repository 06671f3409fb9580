# SPDX-License-Identifier: Zlib
# Where a Linux desktop looks for the program, and the Debian package made
# from the same rules (`cpack` in the build folder).
if(WIN32)
    return()  # a Windows build ships the executable alone
endif()
include(GNUInstallDirs)

install(TARGETS tevrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/tevrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The same image the window carries, named after the program for the menu.
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME tevrin.png)
install(FILES ${CMAKE_SOURCE_DIR}/resources/LiberationMono-LICENSE.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tevrin)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Tevrin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "digital rain in a desktop window")
set(CPACK_PACKAGE_DESCRIPTION
    "Columns of printable ASCII characters fall down one 800x600 window at a\n"
    "fixed 30 ticks per second, white at the head and fading through green to\n"
    "black, with a frame-rate counter in the corner. Close the window to quit.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_STRIP_FILES ON)
# The libraries the binary links come from dpkg-shlibdeps. SDL opens the GL
# library at run time, which no tool can see in the binary; without it there
# is no accelerated renderer and the program does not start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)

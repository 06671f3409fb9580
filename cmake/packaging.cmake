# SPDX-License-Identifier: Zlib
# Where a Linux desktop looks for the program, and the Debian package made
# from the same rules (`cpack` in the build folder); on Windows, the installer.

# The project's address and web site: the package's Maintainer, its
# changelog and copyright, the AppStream metadata, the installer's publisher
# and address.
set(TEVRIN_MAINTAINER "Tevrin developers <developers@tevrin.org>")
set(TEVRIN_HOMEPAGE "https://tevrin.org/")
if(WIN32)
    include(cmake/windows-installer.cmake)
    return()
endif()
include(GNUInstallDirs)
# Two packages from one install: the window program and saver (everything
# not said otherwise), and tevrin-term, which needs neither SDL nor X.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME tevrin)
set(TEVRIN_APPSTREAM_ID org.tevrin.tevrin)
# The changelog's date, in the form Debian wants, from the release date.
execute_process(COMMAND date -u -R -d ${TEVRIN_RELEASE_DATE}
    OUTPUT_VARIABLE TEVRIN_RELEASE_DATE_DEBIAN OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

set(packaging ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/resources/${TEVRIN_APPSTREAM_ID}.metainfo.xml.in
               ${packaging}/${TEVRIN_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${packaging}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/tevrin.6.in ${packaging}/tevrin.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/tevrin-saver.6.in ${packaging}/tevrin-saver.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/tevrin-term.6.in ${packaging}/tevrin-term.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/tevrin-wallpaper.6.in ${packaging}/tevrin-wallpaper.6
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${packaging}/changelog @ONLY)
# Debian's compression: the most, and no name or time in the header.
add_custom_command(
    OUTPUT ${packaging}/tevrin.6.gz ${packaging}/tevrin-saver.6.gz ${packaging}/tevrin-term.6.gz
           ${packaging}/tevrin-wallpaper.6.gz ${packaging}/changelog.gz
    COMMAND gzip -9nkf tevrin.6 tevrin-saver.6 tevrin-term.6 tevrin-wallpaper.6 changelog
    DEPENDS ${packaging}/tevrin.6 ${packaging}/tevrin-saver.6 ${packaging}/tevrin-term.6
            ${packaging}/tevrin-wallpaper.6 ${packaging}/changelog
    WORKING_DIRECTORY ${packaging}
    VERBATIM)
add_custom_target(packaging-texts ALL DEPENDS ${packaging}/tevrin.6.gz
                  ${packaging}/tevrin-saver.6.gz ${packaging}/tevrin-term.6.gz
                  ${packaging}/tevrin-wallpaper.6.gz ${packaging}/changelog.gz)

# The screen saver goes where xscreensaver looks for its hacks, with the
# description its settings dialog shows.
# The web build has none.
set(hacks_dir ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(TARGETS tevrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(binaries ${CMAKE_INSTALL_BINDIR}/tevrin)
if(TARGET tevrin_saver)
    install(TARGETS tevrin_saver RUNTIME DESTINATION ${hacks_dir})
    install(FILES ${CMAKE_SOURCE_DIR}/resources/tevrin-saver.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
    # MATE's and Xfce's savers list the hacks that have a theme entry here.
    install(FILES ${CMAKE_SOURCE_DIR}/resources/tevrin-saver.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
    list(APPEND binaries ${hacks_dir}/tevrin-saver)
endif()
# The wallpaper, with the games as the terminal program, and its menu entry.
if(TARGET tevrin_wallpaper)
    install(TARGETS tevrin_wallpaper RUNTIME DESTINATION games)
    install(FILES ${packaging}/tevrin-wallpaper.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/tevrin-wallpaper.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    list(APPEND binaries games/tevrin-wallpaper)
endif()
# The terminal program, for servers and consoles: with the games, as
# terminal amusements are. The web build has none.
if(TARGET tevrin_term)
    install(TARGETS tevrin_term RUNTIME DESTINATION games COMPONENT term)
    list(APPEND binaries term:games/tevrin-term)
endif()
# A stripped install (the package's) also drops the compiler's notes, as
# Debian's own packaging tools do.
foreach(binary ${binaries})
    set(component tevrin)
    if(binary MATCHES "^term:(.*)")
        set(component term)
        set(binary ${CMAKE_MATCH_1})
    endif()
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${binary}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()" COMPONENT ${component})
endforeach()
install(FILES ${packaging}/tevrin.6.gz ${packaging}/tevrin-saver.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/resources/tevrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${TEVRIN_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The same image the window carries, named after the program for the menu.
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME tevrin.png)
install(FILES ${packaging}/copyright ${packaging}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tevrin)
install(FILES ${packaging}/tevrin-term.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT term)
install(FILES ${packaging}/copyright ${packaging}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tevrin-term COMPONENT term)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tevrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TEVRIN_MAINTAINER})
# Each package's description, its first line the synopsis (a summary for
# all would be put before both).
set(CPACK_DEBIAN_TEVRIN_DESCRIPTION
    "digital rain in a desktop window and as a screen saver\n"
    "Columns of printable ASCII characters fall down one 800x600 window at a\n"
    "fixed 30 ticks per second, white at the head and fading through green to\n"
    "black, with a frame-rate counter in the corner. Close the window to quit.\n"
    "\n"
    "The same rain comes as a hack for xscreensaver, tevrin-saver, which covers\n"
    "the screen and draws only once a tick, and as the desktop's background,\n"
    "tevrin-wallpaper, a rain on each monitor below every window, asleep while\n"
    "a full-screen window covers it.")
string(JOIN "" CPACK_DEBIAN_TEVRIN_DESCRIPTION ${CPACK_DEBIAN_TEVRIN_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tevrin term)
set(CPACK_DEBIAN_TEVRIN_PACKAGE_NAME tevrin)
set(CPACK_DEBIAN_TEVRIN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_TERM_PACKAGE_NAME tevrin-term)
set(CPACK_DEBIAN_TERM_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_TERM_PACKAGE_SECTION games)
# The C and C++ runtime only, from dpkg-shlibdeps: no SDL, no X, no sound.
set(CPACK_DEBIAN_TERM_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_TERM_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_TERM_PACKAGE_SUGGESTS "")
set(CPACK_DEBIAN_TERM_DESCRIPTION
    "digital rain in a terminal\n"
    "Tevrin's rain in a terminal's character cells, for logins over SSH,\n"
    "servers and consoles: the same field as the window's, cell for cell, in\n"
    "24-bit, 256, 16 or no colours as the terminal allows, with the same\n"
    "settings. q or Escape quits.")
string(JOIN "" CPACK_DEBIAN_TERM_DESCRIPTION ${CPACK_DEBIAN_TERM_DESCRIPTION})
# An amusement to watch rather than a game to play, like cmatrix: section
# misc with the program in /usr/bin, on every user's PATH.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TEVRIN_HOMEPAGE})
set(CPACK_STRIP_FILES ON)
# The libraries the binary links come from dpkg-shlibdeps. SDL opens the GL
# library at run time, which no tool can see in the binary; without it there
# is no accelerated renderer and the program does not start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
include(CPack)

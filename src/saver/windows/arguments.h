// SPDX-License-Identifier: Zlib
// How Windows asks a screen saver to run, read from its command line. Free of
// windows.h: the unit tests run it on any system.
#pragma once

#include <stdint.h>

enum SaverCommand {
    SAVER_RUN_FULL_SCREEN,  // /s: over every display, until the user moves
    SAVER_RUN_PREVIEW,      // /p <HWND>: inside the settings' little picture
    SAVER_SHOW_SETTINGS,    // /c, /c:<HWND> or nothing: there is nothing to set
    SAVER_REFUSE
};

// The forms Saver_ReadCommandLine accepts, for the line that refuses others.
extern const char *const SAVER_COMMAND_FORMS;

// Reads argv as Windows writes it: "/s", "/p 1234", "/p:1234", "/c:1234",
// with "-" for "/" and either case. `*window` gets the preview's window, or
// the settings' owner (0 for none). Whether a number names a window is for
// the caller to ask.
SaverCommand Saver_ReadCommandLine(int argc, const char *const *argv, uintptr_t *window);

// SPDX-License-Identifier: Zlib
// How the X11 saver finds the window it is to draw into.
#pragma once

// Reads a window id as xscreensaver writes it ("0x60000C") or in decimal.
// False for anything else, for 0 and for ids past 32 bits.
bool Saver_ParseWindowId(const char *text, unsigned long *id);

// What the command line and the environment ask for.
enum SaverWhere {
    SAVER_OWN_WINDOW,    // none of the below: a full-screen window of its own
    SAVER_ROOT_WINDOW,   // -root / --root
    SAVER_GIVEN_WINDOW,  // -window-id <id>, or XSCREENSAVER_WINDOW
    SAVER_BAD_WINDOW_ID,
    SAVER_BAD_ARGUMENTS
};

// `env_window` is XSCREENSAVER_WINDOW's value, or none. A given id wins over
// -root; -window-id over the variable. On either SAVER_BAD_ `*bad` names the
// text at fault.
SaverWhere Saver_ReadArguments(int argc, char **argv, const char *env_window, unsigned long *id,
                               const char **bad);

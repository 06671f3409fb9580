// SPDX-License-Identifier: Zlib
// What the screen saver needs from the operating system beyond the window
// program's needs. One file per platform implements it.
#pragma once

// Whether the window the saver was handed to draw into has gone away, as the
// preview's does when its settings dialog closes.
int Platform_WindowGone(const void *native_window);

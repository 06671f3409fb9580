// SPDX-License-Identifier: Zlib
// One wallpaper a display: the one that runs holds a lock on a file named
// after the display in the user's runtime folder, with its process id in it.
#pragma once

// The display the wallpaper would draw on, as the key of its lock:
// WAYLAND_DISPLAY where it is set, else DISPLAY without its screen number.
// 0 when neither is set.
int Wallpaper_DisplayKey(char *out, unsigned long size);

// Takes the display's lock, ending the wallpaper that holds it and waiting
// for it to go. The lock's descriptor, held until the process ends, or -1
// after one line on standard error.
int Wallpaper_TakeDisplay(const char *key);

// Ends the wallpaper that holds the display's lock and waits for it to go:
// 0, or 1 after one line on standard error when none runs there.
int Wallpaper_StopDisplay(const char *key);

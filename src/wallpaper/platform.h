// SPDX-License-Identifier: Zlib
// The window systems the wallpaper draws on: each one's file brings its
// windows or surfaces up, one WallpaperMonitor for each monitor, and runs
// until Wallpaper_Stopping(). The build links one file for each; the entry
// picks one by the environment (WAYLAND_DISPLAY set: Wayland).
#pragma once

#include "wallpaper/wallpaper.h"

// Each returns the status to end with: 0 after a stop signal, 1 (after one
// line on standard error) when it cannot run there.
int Wallpaper_RunX11(const WallpaperOptions *options);
int Wallpaper_RunWayland(const WallpaperOptions *options);

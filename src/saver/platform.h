// SPDX-License-Identifier: Zlib
// What the screen saver needs from the operating system beyond the resources:
// the window it is handed. Each platform's entry implements it.
#pragma once

#include <SDL.h>

#include "rain/settings.h"

// Keeps a handed window's going away, which the saver learns of only from
// the next request that names it, from ending the process. Called once
// SDL's video is up, before the window is handed to SDL. 0 on success.
int Platform_GuardWindow(const void *native_window);

// Whether the window the saver was handed to draw into has gone away, as the
// preview's does when its settings dialog closes.
int Platform_WindowGone(const void *native_window);

// Asks to be told, through SDL's window events, when a window the saver was
// handed changes size or is uncovered: SDL watches only the windows it made.
// 0 on success.
int Platform_FollowWindow(SDL_Window *window);

// Whether the settings a handed window's saver draws have changed where they
// are kept since it last asked, as a settings dialog's OK changes them;
// `settings` gets the new ones. Asked once a tick.
int Platform_SettingsChanged(RainSettings *settings);

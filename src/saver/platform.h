// SPDX-License-Identifier: Zlib
// What the screen saver needs from the operating system beyond the resources:
// the window it is handed, its pixels and the wait between ticks. Each
// platform's entry implements the first three; SDL does the rest on a desktop
// (desktop/window.cpp), a browser needs its own (web/).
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

// SDL's window over the native window it is handed. None, after setting
// SDL's error, when there is none.
SDL_Window *Platform_AdoptWindow(const void *native_window);

// The window's pixels to paint in, as many as the screen shows of it: SDL's
// window surface where that has them all. None, after setting SDL's error.
SDL_Surface *Platform_WindowPixels(SDL_Window *window);

// Sends the `count` rectangles of the window's pixels that changed to the
// screen. 0 on success; on failure the pixels may be lost and are painted anew.
int Platform_ShowPixels(SDL_Window *window, const SDL_Rect *rects, int count);

// Sleeps until an event comes or `ms` milliseconds have passed: 1 with the
// event in `event`, else 0. Where the window cannot be seen it may sleep on
// until it can.
int Platform_WaitEvent(SDL_Event *event, int ms);

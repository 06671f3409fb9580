// SPDX-License-Identifier: Zlib
// The screen saver: the rain alone, without a frame-rate text or sound, across
// a whole window, drawn once a tick and asleep in between. It paints the
// window's own pixels and sends only what a tick changed: a renderer would
// draw and send the whole window every time.
#pragma once

#include <SDL.h>

#include "rain/settings.h"

typedef struct RainPainter RainPainter;

typedef struct Saver {
    SDL_Window *window;
    RainPainter *painter;  // for the field in ActiveRain
    const void *handed;    // the native window it draws into, or none for its own
    RainSettings settings;
    float scale;  // the display's, for a size that follows it
    int tick_rate;
    int ends_on_input;  // a window of its own: a key, a button or a real move ends it
    int start_x;        // where the pointer was when it started
    int start_y;
} Saver;

// How far the pointer may drift, in pixels along either axis, before the
// saver takes it for the user: a nudged desk must not end it.
enum { SAVER_MOVE_SLACK = 10 };

// Brings SDL and the rain up in `native_window` (an X11 Window or an HWND,
// as SDL_CreateWindowFrom takes it; in a browser the page's canvas), or with
// none in a borderless window of its own over every display, which ends on
// input; with `settings`, or none for the defaults (the size following the
// display). None, after logging why, when any step fails.
Saver *Saver_Create(const void *native_window, const RainSettings *settings);
// Accepts none and a half-made saver; always shuts the libraries down.
void Saver_Destroy(Saver *saver);

// Runs until the quit request, input that ends it, the loss of the window it
// was handed, or a field it cannot make for the window's new size; then
// releases the field and `saver`. 1 after the last, else 0. In a handed
// window it starts anew when the stored settings change.
int Saver_Run(Saver *saver);

// Acts on one event: true when it ends the saver.
int Saver_HandleEvent(Saver *saver, const SDL_Event *event);

// Create, run, destroy: 0 after a normal end, 1 when it could not start or
// go on.
int Saver_Main(const void *native_window, const RainSettings *settings);

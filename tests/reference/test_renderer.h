// SPDX-License-Identifier: Zlib
#pragma once

#include <SDL.h>

// Where the drawing tests draw: an 800 x 600 surface through the software
// renderer, or, when the tests run with --renderer=default, a window with the
// renderer SDL picks for it, as the program makes them.
struct TestRenderer {
    SDL_Window *window = nullptr;
    SDL_Surface *surface = nullptr;
    SDL_Renderer *renderer = nullptr;

    // SDL must be initialised (with video for a window). False on failure.
    bool Create(int w, int h);
    void Destroy();
    // The renderer's name, for messages.
    const char *Name() const;
    // The OpenGL implementation under an OpenGL renderer ("llvmpipe ..."),
    // else "": the first thing to know about a result from another machine.
    const char *Driver() const;
};

// True when the tests were asked for the default renderer.
extern bool UseDefaultRenderer;

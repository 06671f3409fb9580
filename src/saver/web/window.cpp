// SPDX-License-Identifier: Zlib
// The page's canvas as the saver's window. SDL sizes the canvas to the page
// in device pixels and says when that changes; the saver's pixels are kept
// here, at the canvas's size, and only the rectangles a tick changed are sent
// to the canvas (library.js). Between ticks the program sleeps in the
// browser's timer, and while the page cannot be seen (or a wallpaper host
// has paused it) it waits, with no timer at all, until it can. Settings the
// page hands it while it runs are taken at the next tick.
#include <emscripten.h>

#include "rain/live.h"
#include "saver/platform.h"

// In library.js: the canvas's size in pixels, the rectangles sent to it,
// whether the page is hidden.
extern "C" {
int tevrin_canvas_width(void);
int tevrin_canvas_height(void);
int tevrin_canvas_put(const void *data, int width, int height, const SDL_Rect *rects, int count);
int tevrin_page_hidden(void);
}

// The pixels, red, green, blue and alpha in that order as WebGL takes them:
// SDL's own window surface here has one pixel a point, and sends all of them
// every time.
static SDL_Surface *pixels;
// The changed rectangles' pixels, each one's rows after the one before's.
static Uint8 *packed;
static size_t packed_size;

int Platform_GuardWindow(const void *)
{
    return 0;
}

int Platform_WindowGone(const void *)
{
    return 0;
}

int Platform_SettingsChanged(RainSettings *settings)
{
    return RainLive_Take(settings);  // the page's, as its address changes
}

int Platform_FollowWindow(SDL_Window *)
{
    return 0;  // SDL follows the page's size for a window that may change it
}

SDL_Window *Platform_AdoptWindow(const void *)
{
    // SDL's one window is the page's canvas, which the page sizes to itself.
    return SDL_CreateWindow("Tevrin", 0, 0, 1, 1, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
}

SDL_Surface *Platform_WindowPixels(SDL_Window *)
{
    const int w = tevrin_canvas_width();
    const int h = tevrin_canvas_height();
    if (pixels && pixels->w == w && pixels->h == h) {
        return pixels;
    }
    SDL_FreeSurface(pixels);
    pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    return pixels;
}

int Platform_ShowPixels(SDL_Window *, const SDL_Rect *rects, int count)
{
    if (!pixels) {
        return SDL_SetError("No pixels to show");
    }
    size_t size = 0;
    for (int i = 0; i < count; i++) {
        size += (size_t)rects[i].w * (size_t)rects[i].h * 4;
    }
    if (size > packed_size) {
        Uint8 *grown = (Uint8 *)SDL_realloc(packed, size);
        if (!grown) {
            return SDL_OutOfMemory();
        }
        packed = grown;
        packed_size = size;
    }
    Uint8 *to = packed;
    for (int i = 0; i < count; i++) {
        const SDL_Rect *r = &rects[i];
        for (int y = r->y; y < r->y + r->h; y++) {
            SDL_memcpy(to, (const Uint8 *)pixels->pixels + y * pixels->pitch + r->x * 4,
                       (size_t)r->w * 4);
            to += r->w * 4;
        }
    }
    if (tevrin_canvas_put(packed, pixels->w, pixels->h, rects, count) != 0) {
        return SDL_SetError("The canvas lost its pixels");
    }
    return 0;
}

// Resolves once the page can be seen again (module.js).
EM_ASYNC_JS(void, tevrin_page_shown, (void), { await Module.pageShown(); });

int Platform_WaitEvent(SDL_Event *event, int ms)
{
    // SDL's own wait wakes every millisecond to look for events; the page's
    // come in while the program sleeps and wait in SDL's queue.
    if (SDL_PollEvent(event)) {
        return 1;
    }
    emscripten_sleep((unsigned)ms);
    if (tevrin_page_hidden()) {
        tevrin_page_shown();
    }
    return SDL_PollEvent(event);
}

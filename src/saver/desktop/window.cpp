// SPDX-License-Identifier: Zlib
// On a desktop SDL adopts a native window, keeps its pixels and sleeps until
// an event or a timeout by itself.
#include "saver/platform.h"

SDL_Window *Platform_AdoptWindow(const void *native_window)
{
    return SDL_CreateWindowFrom(native_window);
}

SDL_Surface *Platform_WindowPixels(SDL_Window *window)
{
    return SDL_GetWindowSurface(window);
}

int Platform_ShowPixels(SDL_Window *window, const SDL_Rect *rects, int count)
{
    return SDL_UpdateWindowSurfaceRects(window, rects, count);
}

int Platform_WaitEvent(SDL_Event *event, int ms)
{
    return SDL_WaitEventTimeout(event, ms);
}

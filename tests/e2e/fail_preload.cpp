// SPDX-License-Identifier: Zlib
// Loaded with LD_PRELOAD, this makes one library call of the program fail so
// that its start-up error paths can be reached for real.
//
//   FAIL_CALL  name of the call to break, e.g. SDL_CreateWindow
//   FAIL_AT    which call of it fails, counting from 1 (default 1)
//
// Every other call goes to the real function. The failing call sets its
// error text to "injected failure" and returns what the library returns on
// failure.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "interpose.h"

namespace {

const char kInjectedError[] = "injected failure";

// True when this is the call of `name` that has to fail. Calls of every
// interposed function are counted separately.
bool ShouldFail(const char *name, std::atomic<long> &calls)
{
    const long n = ++calls;
    const char *target = getenv("FAIL_CALL");
    if (!target || strcmp(target, name) != 0) {
        return false;
    }
    const char *at = getenv("FAIL_AT");
    const long wanted = at ? strtol(at, nullptr, 10) : 1;
    if (n != wanted) {
        return false;
    }
    SDL_SetError("%s", kInjectedError);
    return true;
}

}  // namespace

extern "C" {

SDL_Window *SDL_CreateWindow(const char *title, int x, int y, int w, int h, Uint32 flags)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("SDL_CreateWindow", calls)) {
        return nullptr;
    }
    REAL(SDL_CreateWindow);
    return real(title, x, y, w, h, flags);
}

SDL_Renderer *SDL_CreateRenderer(SDL_Window *window, int index, Uint32 flags)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("SDL_CreateRenderer", calls)) {
        return nullptr;
    }
    REAL(SDL_CreateRenderer);
    return real(window, index, flags);
}

SDL_Surface *SDL_GetWindowSurface(SDL_Window *window)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("SDL_GetWindowSurface", calls)) {
        return nullptr;
    }
    REAL(SDL_GetWindowSurface);
    return real(window);
}

SDL_RWops *SDL_RWFromConstMem(const void *mem, int size)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("SDL_RWFromConstMem", calls)) {
        return nullptr;
    }
    REAL(SDL_RWFromConstMem);
    return real(mem, size);
}

int TTF_Init(void)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("TTF_Init", calls)) {
        return -1;
    }
    REAL(TTF_Init);
    return real();
}

TTF_Font *TTF_OpenFontIndexRW(SDL_RWops *src, int freesrc, int ptsize, long index)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("TTF_OpenFontIndexRW", calls)) {
        // The library closes a stream it was handed even when it fails.
        if (src && freesrc) {
            SDL_RWclose(src);
        }
        return nullptr;
    }
    REAL(TTF_OpenFontIndexRW);
    return real(src, freesrc, ptsize, index);
}

int IMG_Init(int flags)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("IMG_Init", calls)) {
        return 0;
    }
    REAL(IMG_Init);
    return real(flags);
}

int Mix_Init(int flags)
{
    static std::atomic<long> calls{0};
    if (ShouldFail("Mix_Init", calls)) {
        return 0;
    }
    REAL(Mix_Init);
    return real(flags);
}

}  // extern "C"

// SPDX-License-Identifier: Zlib
// Finds the tick whose per-cell reference drawing a picture of the program's
// rain shows, with rand() drawing the sequence of the system the picture came
// from (web_rand.cpp for the web page, tests/windows/windows_rand.cpp under
// Wine). The field is made at the picture's size. The program's own drawing
// finds the candidate, the reference must then equal the picture too. Both
// are drawn with the renderer SDL picks for a window (the browser test asks
// for OpenGL ES 2, which WebGL is): GPU blending rounds as the page's does,
// the software renderer's not.
//   tevrin_web_match PICTURE.png [LAST_TICK [TOLERANCE [CORNER]]] [--SETTING=VALUE]...
// A match differs by at most TOLERANCE (default 0) in any channel of any
// pixel; a wrong tick differs by whole glyphs. CORNER 1 (the default) leaves
// the frame-rate text's corner out; the saver, which has none, gives 0.
// The settings are the program's options, for a field made as the page makes
// it from its address's settings at a device pixel ratio of 1 (at another, the
// size it follows is given: --size=32 for the saver's page at 2); without any
// it is the default field. Ticks are counted here: the speed only says how soon
// the page reaches one.
// Prints the tick and the differences and exits 0 on a match; prints the
// closest tick's differences and exits 1 otherwise.
#include <SDL_image.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/app.h"
#include "rain/rain.h"
#include "reference.h"
#include "test_renderer.h"

enum { CORNER_W = 100, CORNER_H = 21 };

// The picture's size, and whether the corner is left out.
static int W, H, corner = 1;

struct Difference {
    long pixels;         // differing in red, green or blue
    int largest;         // the largest difference of one channel
    int first;           // index of the first differing pixel, or -1
    Uint32 seen, drawn;  // its colour in the picture and in the drawing
};

static Difference Compare(const SDL_Surface *picture, const SDL_Surface *frame)
{
    Difference d = {0, 0, -1, 0, 0};
    for (int y = 0; y < H; y++) {
        const Uint32 *a = (const Uint32 *)((const Uint8 *)picture->pixels + y * picture->pitch);
        const Uint32 *b = (const Uint32 *)((const Uint8 *)frame->pixels + y * frame->pitch);
        for (int x = corner && y < CORNER_H ? CORNER_W : 0; x < W; x++) {
            if (((a[x] ^ b[x]) & 0xFFFFFF) == 0) {
                continue;
            }
            if (d.pixels++ == 0) {
                d.first = y * W + x;
                d.seen = a[x] & 0xFFFFFF;
                d.drawn = b[x] & 0xFFFFFF;
            }
            for (int shift = 0; shift < 24; shift += 8) {
                const int delta =
                    abs((int)((a[x] >> shift) & 0xFF) - (int)((b[x] >> shift) & 0xFF));
                d.largest = delta > d.largest ? delta : d.largest;
            }
        }
    }
    return d;
}

static int Match(const SDL_Surface *picture, SDL_Surface *frame, SDL_Renderer *renderer,
                 int last_tick, int tolerance)
{
    Difference best = {(long)W * H + 1, 0, -1, 0, 0};
    int best_tick = -1;
    for (int tick = 0; tick <= last_tick; tick++) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        Rain_Draw(renderer);
        SDL_RenderReadPixels(renderer, NULL, frame->format->format, frame->pixels, frame->pitch);
        Difference d = Compare(picture, frame);
        if (d.largest <= tolerance) {
            SDL_RenderClear(renderer);
            Reference_RainDraw(renderer);
            SDL_RenderReadPixels(renderer, NULL, frame->format->format, frame->pixels,
                                 frame->pitch);
            const Difference r = Compare(picture, frame);
            printf("tick %d: outside the corner the program's drawing differs in %ld pixels, by "
                   "up to %d in a channel; the reference drawing in %ld pixels, by up to %d\n",
                   tick, d.pixels, d.largest, r.pixels, r.largest);
            return r.largest <= tolerance ? 0 : 1;
        }
        if (d.pixels < best.pixels) {
            best = d;
            best_tick = tick;
        }
        Rain_Tick(ActiveRain);
    }
    printf("no tick up to %d matches; the closest, %d, differs in %ld pixels, by up to %d in a "
           "channel, first at (%d, %d): %06x in the picture, %06x drawn\n",
           last_tick, best_tick, best.pixels, best.largest, best.first % W, best.first / W,
           best.seen, best.drawn);
    return 1;
}

int main(int argc, char **argv)
{
    // The picture, then LAST_TICK, TOLERANCE and CORNER; settings anywhere.
    const char *given[4] = {NULL, "5000", "0", "1"};
    int positional = 0, with_settings = 0;
    RainSettings settings;
    RainSettings_Default(&settings, RAIN_POINTS);
    for (int at = 1; at < argc;) {
        char line[512];
        if (strncmp(argv[at], "--", 2) != 0 && positional < 4) {
            given[positional++] = argv[at++];
            continue;
        }
        const RainOptionResult read =
            RainSettings_ReadOption(&settings, argc, argv, &at, line, sizeof line);
        if (read != RAIN_OPTION_TAKEN) {
            fprintf(stderr, "%s\n", read == RAIN_OPTION_BAD ? line : "not a setting");
            positional = 0;
            break;
        }
        with_settings = 1;
    }
    if (positional == 0) {
        fprintf(stderr,
                "usage: %s PICTURE.png [LAST_TICK [TOLERANCE [CORNER]]] [--SETTING=VALUE]...\n",
                argv[0]);
        return 2;
    }
    const int last_tick = atoi(given[1]);
    const int tolerance = atoi(given[2]);
    corner = atoi(given[3]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        fprintf(stderr, "SDL_Init or TTF_Init: %s\n", SDL_GetError());
        return 2;
    }
    int status = 2;
    SDL_Surface *loaded = IMG_Load(given[0]);
    SDL_Surface *picture =
        loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : NULL;
    W = picture ? picture->w : 0;
    H = picture ? picture->h : 0;
    SDL_Surface *frame =
        picture ? SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888) : NULL;
    UseDefaultRenderer = true;
    TestRenderer target;
    SDL_Renderer *renderer = frame && target.Create(W, H) ? target.renderer : NULL;
    ActiveRain = !picture ? NULL
                 : with_settings
                     ? Rain_CreateWith(W, H, &settings, RainSettings_Points(&settings, 1.0f))
                     : Rain_Create(W, H);
    if (!picture) {
        fprintf(stderr, "%s: not a picture: %s\n", given[0], SDL_GetError());
    } else if (!renderer || !ActiveRain) {
        fprintf(stderr, "no renderer or field: %s\n", SDL_GetError());
    } else {
        printf("drawn with %s %s\n", target.Name(), target.Driver());
        status = Match(picture, frame, renderer, last_tick, tolerance);
    }
    Rain_Destroy(ActiveRain);
    ActiveRain = NULL;
    target.Destroy();
    SDL_FreeSurface(frame);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(loaded);
    TTF_Quit();
    SDL_Quit();
    return status;
}

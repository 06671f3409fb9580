// SPDX-License-Identifier: Zlib
// Loaded with LD_PRELOAD, this lets a test watch the frame loop from outside
// and hand it the events that only a graphics driver sends.
//
//   PROBE_TRACE  a file that gets a line for every frame sent to the screen
//                (a renderer's present or an update of the window's own
//                pixels) that ran the rain's clock ("frame N rand M": M calls of rand() since
//                the previous present; each tick takes one per column, and a
//                column that starts again takes a few more) and for every
//                render reset the program takes from its queue ("reset targets" or
//                "reset device"), and for every piece of a window's pixels
//                sent by XShmPutImage or XPutImage ("put WINDOW at MS", the
//                window's id in hex).
//   SIGUSR1      the program's next poll first queues SDL_RENDER_TARGETS_RESET
//                and SDL_RENDER_DEVICE_RESET, as a driver that lost the GPU's
//                state would.
//
// Everything is passed on to the real functions unchanged.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "interpose.h"

namespace {

std::atomic<long> rand_calls{0};
std::atomic<bool> reset_asked{false};
FILE *trace = nullptr;
long frames = 0;

void AskForReset(int)
{
    reset_asked = true;
}

__attribute__((constructor)) void Start()
{
    if (const char *path = getenv("PROBE_TRACE")) {
        trace = fopen(path, "w");
    }
    struct sigaction action = {};
    action.sa_handler = AskForReset;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

__attribute__((destructor)) void Finish()
{
    if (trace) {
        fclose(trace);
        trace = nullptr;
    }
}

__attribute__((format(printf, 1, 2))) void Trace(const char *format, ...)
{
    if (trace) {
        va_list args;
        va_start(args, format);
        vfprintf(trace, format, args);
        va_end(args);
        fflush(trace);
    }
}

double NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void CountFrame()
{
    ++frames;
    const long calls = rand_calls.exchange(0);
    if (calls > 0) {
        Trace("frame %ld rand %ld at %.3f\n", frames, calls, NowMs());
    }
}

// The wallpaper sends its pixels itself, a rectangle a call.
void TracePut(Drawable drawable)
{
    Trace("put 0x%lx at %.3f\n", static_cast<unsigned long>(drawable), NowMs());
}

}  // namespace

extern "C" {

int rand(void)
{
    REAL(rand);
    ++rand_calls;
    return real();
}

// A frame reaches the screen through a renderer or from the window's pixels.
void SDL_RenderPresent(SDL_Renderer *renderer)
{
    REAL(SDL_RenderPresent);
    real(renderer);
    CountFrame();
}

int SDL_UpdateWindowSurfaceRects(SDL_Window *window, const SDL_Rect *rects, int numrects)
{
    REAL(SDL_UpdateWindowSurfaceRects);
    const int result = real(window, rects, numrects);
    CountFrame();
    return result;
}

Bool XShmPutImage(Display *dpy, Drawable d, GC gc, XImage *image, int src_x, int src_y, int dst_x,
                  int dst_y, unsigned int width, unsigned int height, Bool send_event)
{
    REAL(XShmPutImage);
    TracePut(d);
    return real(dpy, d, gc, image, src_x, src_y, dst_x, dst_y, width, height, send_event);
}

int XPutImage(Display *dpy, Drawable d, GC gc, XImage *image, int src_x, int src_y, int dst_x,
              int dst_y, unsigned int width, unsigned int height)
{
    REAL(XPutImage);
    TracePut(d);
    return real(dpy, d, gc, image, src_x, src_y, dst_x, dst_y, width, height);
}

int SDL_PollEvent(SDL_Event *event)
{
    REAL(SDL_PollEvent);
    if (reset_asked.exchange(false)) {
        SDL_Event reset = {};
        reset.type = SDL_RENDER_TARGETS_RESET;
        SDL_PushEvent(&reset);
        reset.type = SDL_RENDER_DEVICE_RESET;
        SDL_PushEvent(&reset);
    }
    const int got = real(event);
    if (got && event &&
        (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET)) {
        Trace("reset %s\n", event->type == SDL_RENDER_TARGETS_RESET ? "targets" : "device");
    }
    return got;
}

}  // extern "C"

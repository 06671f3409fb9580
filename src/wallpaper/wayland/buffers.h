// SPDX-License-Identifier: Zlib
// An output's pixels in shared memory the compositor reads. The compositor
// holds the buffer last shown until it has the next, so the rain is painted
// into another; that one first takes, from the buffer last shown, what the
// ticks it missed changed, so that painting only what a tick changes keeps
// every buffer exact.
#pragma once

#include <SDL.h>

struct wl_buffer;
struct wl_shm;

enum { WAYLAND_BUFFERS = 3 };

typedef struct WaylandBuffer {
    struct wl_buffer *buffer;
    SDL_Surface *surface;  // over its pixels, XRGB8888
    int busy;              // the compositor holds it
    int whole;             // it lacks more than `missed` can hold: all of it is copied
    SDL_Rect *missed;      // what changed since it was last painted
    int missed_count;
    int missed_size;
} WaylandBuffer;

typedef struct WaylandPicture {
    int width;  // in pixels
    int height;
    struct wl_shm *shm;
    WaylandBuffer buffers[WAYLAND_BUFFERS];  // made while the compositor holds the others
    WaylandBuffer *shown;                    // the one last handed to the compositor
} WaylandPicture;

// A picture of `width` x `height` pixels, with no buffer yet. None, after
// setting SDL's error, when memory runs out.
WaylandPicture *WaylandPicture_Create(struct wl_shm *shm, int width, int height);
// Accepts none.
void WaylandPicture_Destroy(WaylandPicture *picture);

// A buffer the compositor does not hold, with the pixels last shown: the
// first is black. None while every buffer is held, or, with SDL's error set,
// when one cannot be made.
WaylandBuffer *WaylandPicture_Next(WaylandPicture *picture);

// `buffer`, painted where the `count` rectangles of `changed` lie, goes to
// the compositor, which holds it until it lets it go.
void WaylandPicture_Show(WaylandPicture *picture, WaylandBuffer *buffer, const SDL_Rect *changed,
                         int count);

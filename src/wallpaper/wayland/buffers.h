// SPDX-License-Identifier: Zlib
// An output's picture in shared memory the compositor reads: the rain is
// painted once into pixels of the program's own, and each tick's changes are
// copied from there into a buffer the compositor has let go of. A buffer
// that missed ticks while the compositor held it first gets what they
// changed, so that a few small copies keep every buffer exact.
#pragma once

#include <SDL.h>

struct wl_buffer;
struct wl_shm;

enum { WAYLAND_BUFFERS = 3 };

typedef struct WaylandBuffer {
    struct wl_buffer *buffer;
    Uint32 *pixels;
    int busy;          // the compositor holds it
    int whole;         // it lacks more than `missed` can hold: copy all of it
    SDL_Rect *missed;  // what changed since it was last brought up to date
    int missed_count;
    int missed_size;
} WaylandBuffer;

typedef struct WaylandPicture {
    int width;  // in pixels
    int height;
    Uint32 *pixels;  // the painted picture, XRGB8888, rows width * 4 bytes apart
    struct wl_shm *shm;
    WaylandBuffer buffers[WAYLAND_BUFFERS];  // made as the compositor holds the others
} WaylandPicture;

// A picture of `width` x `height` pixels, black. None, after setting SDL's
// error, when memory runs out.
WaylandPicture *WaylandPicture_Create(struct wl_shm *shm, int width, int height);
// Accepts none.
void WaylandPicture_Destroy(WaylandPicture *picture);

// A buffer the compositor does not hold, brought up to date with the
// picture where the `count` rectangles of `changed` and whatever it missed
// before lie, and counted busy until the compositor releases it. None, with
// SDL's error set, when none could be made while the others are held.
struct wl_buffer *WaylandPicture_Take(WaylandPicture *picture, const SDL_Rect *changed, int count);

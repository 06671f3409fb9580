// SPDX-License-Identifier: Zlib
// An output's pixels in shared memory the compositor reads. The compositor
// holds the buffer last shown until it has the next, so the rain is painted
// into another, by a painter of that buffer's own: it knows what its buffer
// last got and paints what the ticks since changed, which costs less than
// copying those pixels over from the buffer last shown.
#pragma once

#include <SDL.h>

struct wl_buffer;
struct wl_shm;
typedef struct Rain Rain;
typedef struct RainPainter RainPainter;

enum { WAYLAND_BUFFERS = 3 };

typedef struct WaylandBuffer {
    struct wl_buffer *buffer;
    SDL_Surface *surface;  // over its pixels, XRGB8888
    RainPainter *painter;  // for its pixels alone
    int busy;              // the compositor holds it
} WaylandBuffer;

typedef struct WaylandPicture {
    int width;  // in pixels
    int height;
    struct wl_shm *shm;
    const Rain *rain;                        // what its painters paint
    WaylandBuffer buffers[WAYLAND_BUFFERS];  // made while the compositor holds the others
} WaylandPicture;

// A picture of `rain`, which has its size in pixels, with no buffer yet.
// None, after setting SDL's error, when memory runs out.
WaylandPicture *WaylandPicture_Create(struct wl_shm *shm, const Rain *rain);
// Accepts none.
void WaylandPicture_Destroy(WaylandPicture *picture);

// A buffer the compositor does not hold, made when there is none yet. None
// while every buffer is held, or, with SDL's error set, when one cannot be
// made.
WaylandBuffer *WaylandPicture_Next(WaylandPicture *picture);

// Paints the rain into `buffer` and gives the rectangles that changed there,
// `count` of them; none, with SDL's error set, when it cannot. With one or
// more the buffer goes to the compositor, which holds it until it lets it go.
const SDL_Rect *WaylandPicture_Paint(WaylandPicture *picture, WaylandBuffer *buffer, int *count);

// SPDX-License-Identifier: Zlib
#include "wallpaper/wayland/buffers.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "rain/paint.h"
#include "rain/rain.h"

// Called when the compositor has finished reading the buffer. `data` is the slot given to the
// listener in MakeBuffer, so slots must not move while their buffers live; they lie inside the
// picture for that.
static void Release(void *data, struct wl_buffer *)
{
    ((WaylandBuffer *)data)->busy = 0;
}

static const struct wl_buffer_listener kReleaseListener = {Release};

// Four bytes a pixel and no padding between rows: 1920 x 1080 takes 8294400. Widened before
// multiplying, so the product is not limited to an int.
static size_t Bytes(const WaylandPicture *picture)
{
    return (size_t)picture->width * (size_t)picture->height * 4;
}

// Also takes a slot that MakeBuffer left half made.
static void FreeBuffer(WaylandPicture *picture, WaylandBuffer *buffer)
{
    RainPainter_Destroy(buffer->painter);
    if (buffer->buffer) {
        wl_buffer_destroy(buffer->buffer);
    }
    if (buffer->surface) {
        // The surface does not own its pixels but holds their only address, so they are unmapped
        // before it is freed.
        munmap(buffer->surface->pixels, Bytes(picture));
        SDL_FreeSurface(buffer->surface);
    }
    // A zeroed slot counts as empty, and WaylandPicture_Next may fill it again.
    memset(buffer, 0, sizeof *buffer);
}

// Maps a buffer's memory, shared with the compositor through a file in
// memory, and names it as an XRGB8888 picture of the picture's size, with a
// painter whose first paint covers it all.
static int MakeBuffer(WaylandPicture *picture, WaylandBuffer *buffer)
{
    const size_t size = Bytes(picture);
    const int fd = memfd_create("tevrin-wallpaper", MFD_CLOEXEC);
    if (fd < 0) {
        return SDL_SetError("memfd_create: %s", strerror(errno));
    }
    void *pixels = MAP_FAILED;
    // A new memory file is empty, so it gets its size before it is mapped; touching pages past its
    // end would kill the process.
    if (ftruncate(fd, (off_t)size) != 0) {
        SDL_SetError("ftruncate: %s", strerror(errno));
    } else if ((pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) ==
               MAP_FAILED) {
        SDL_SetError("mmap: %s", strerror(errno));
    }
    if (pixels == MAP_FAILED) {
        close(fd);
        return -1;
    }
    buffer->surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels, picture->width, picture->height, 32, picture->width * 4, SDL_PIXELFORMAT_RGB888);
    // No surface holds the mapping yet, so it is undone here. After this point FreeBuffer does it,
    // which WaylandPicture_Next calls on a failure.
    if (!buffer->surface) {
        munmap(pixels, size);
        close(fd);
        return -1;
    }
    // Each buffer has its own painter, since each holds the picture of its own last paint and may
    // be several ticks behind the other.
    buffer->painter = RainPainter_Create(picture->rain, buffer->surface->format);
    if (!buffer->painter) {
        close(fd);
        return -1;
    }
    struct wl_shm_pool *pool = wl_shm_create_pool(picture->shm, fd, (int32_t)size);
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, picture->width, picture->height,
                                               picture->width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and the mapping does not need the descriptor, so
    // both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &kReleaseListener, buffer);
    return 0;
}

WaylandPicture *WaylandPicture_Create(struct wl_shm *shm, const Rain *rain)
{
    WaylandPicture *picture = (WaylandPicture *)calloc(1, sizeof *picture);
    if (!picture) {
        SDL_OutOfMemory();
        return NULL;
    }
    picture->shm = shm;
    // Borrowed, like `shm`: both are used again whenever a buffer is made or painted, so they must
    // outlive the picture.
    picture->rain = rain;
    picture->width = rain->width;
    picture->height = rain->height;
    return picture;
}

void WaylandPicture_Destroy(WaylandPicture *picture)
{
    if (!picture) {
        return;
    }
    for (WaylandBuffer &buffer : picture->buffers) {
        FreeBuffer(picture, &buffer);
    }
    free(picture);
}

WaylandBuffer *WaylandPicture_Next(WaylandPicture *picture)
{
    // A free buffer is used again before another is made, so memory grows only while the
    // compositor holds on to the earlier ones.
    for (WaylandBuffer &each : picture->buffers) {
        if (each.buffer && !each.busy) {
            return &each;
        }
    }
    for (WaylandBuffer &each : picture->buffers) {
        if (!each.buffer) {
            if (MakeBuffer(picture, &each) != 0) {
                FreeBuffer(picture, &each);
                return NULL;
            }
            return &each;
        }
    }
    // Every buffer is with the compositor. That sets no error, unlike a buffer that could not be
    // made, though both give NULL.
    return NULL;
}

const SDL_Rect *WaylandPicture_Paint(WaylandPicture *picture, WaylandBuffer *buffer, int *count)
{
    const SDL_Rect *changed =
        RainPainter_Paint(buffer->painter, picture->rain, buffer->surface, count);
    // Marked busy only when there is something new to show. An unchanged buffer stays free, as no
    // release would come for one that is not handed over.
    if (changed && *count > 0) {
        buffer->busy = 1;
    }
    return changed;
}

// SPDX-License-Identifier: Zlib
#include "wallpaper/wayland/buffers.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

// Rectangles a buffer keeps of what it missed, before it takes all instead.
enum { WAYLAND_MISSED_MAX = 4096 };

static void Release(void *data, struct wl_buffer *)
{
    ((WaylandBuffer *)data)->busy = 0;
}

static const struct wl_buffer_listener kReleaseListener = {Release};

static size_t Bytes(const WaylandPicture *picture)
{
    return (size_t)picture->width * (size_t)picture->height * 4;
}

static void FreeBuffer(WaylandPicture *picture, WaylandBuffer *buffer)
{
    if (buffer->buffer) {
        wl_buffer_destroy(buffer->buffer);
    }
    if (buffer->surface) {
        munmap(buffer->surface->pixels, Bytes(picture));
        SDL_FreeSurface(buffer->surface);
    }
    free(buffer->missed);
    memset(buffer, 0, sizeof *buffer);
}

// Maps a buffer's memory, shared with the compositor through a file in
// memory, and names it as an XRGB8888 picture of the picture's size. It
// starts black, and lacks all that was shown before it.
static int MakeBuffer(WaylandPicture *picture, WaylandBuffer *buffer)
{
    const size_t size = Bytes(picture);
    const int fd = memfd_create("tevrin-wallpaper", MFD_CLOEXEC);
    if (fd < 0) {
        return SDL_SetError("memfd_create: %s", strerror(errno));
    }
    void *pixels = MAP_FAILED;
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
    if (!buffer->surface) {
        munmap(pixels, size);
        close(fd);
        return -1;
    }
    struct wl_shm_pool *pool = wl_shm_create_pool(picture->shm, fd, (int32_t)size);
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, picture->width, picture->height,
                                               picture->width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer->whole = 1;
    wl_buffer_add_listener(buffer->buffer, &kReleaseListener, buffer);
    return 0;
}

WaylandPicture *WaylandPicture_Create(struct wl_shm *shm, int width, int height)
{
    WaylandPicture *picture = (WaylandPicture *)calloc(1, sizeof *picture);
    if (!picture) {
        SDL_OutOfMemory();
        return NULL;
    }
    picture->shm = shm;
    picture->width = width;
    picture->height = height;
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

static void Copy(const SDL_Surface *from, SDL_Surface *to, const SDL_Rect *rect)
{
    const size_t row_bytes = (size_t)rect->w * 4;
    const size_t at = (size_t)rect->y * (size_t)from->pitch + (size_t)rect->x * 4;
    const Uint8 *source = (const Uint8 *)from->pixels + at;
    Uint8 *target = (Uint8 *)to->pixels + at;
    for (int y = 0; y < rect->h; y++) {
        memcpy(target, source, row_bytes);
        source += from->pitch;
        target += to->pitch;
    }
}

WaylandBuffer *WaylandPicture_Next(WaylandPicture *picture)
{
    WaylandBuffer *buffer = NULL;
    for (WaylandBuffer &each : picture->buffers) {
        if (each.buffer && !each.busy) {
            buffer = &each;
            break;
        }
    }
    for (WaylandBuffer &each : picture->buffers) {
        if (!buffer && !each.buffer) {
            if (MakeBuffer(picture, &each) != 0) {
                FreeBuffer(picture, &each);
                return NULL;
            }
            buffer = &each;
        }
    }
    if (!buffer) {
        return NULL;
    }
    const WaylandBuffer *shown = picture->shown;
    if (shown && shown != buffer) {
        if (buffer->whole) {
            memcpy(buffer->surface->pixels, shown->surface->pixels, Bytes(picture));
        } else {
            for (int i = 0; i < buffer->missed_count; i++) {
                Copy(shown->surface, buffer->surface, &buffer->missed[i]);
            }
        }
    }
    buffer->whole = 0;
    buffer->missed_count = 0;
    return buffer;
}

// Notes in a buffer what it will lack.
static void Miss(WaylandBuffer *buffer, const SDL_Rect *changed, int count)
{
    if (buffer->whole || count == 0) {
        return;
    }
    if (buffer->missed_count + count > buffer->missed_size) {
        const int size = SDL_max(buffer->missed_count + count, 2 * buffer->missed_size);
        SDL_Rect *grown = size <= WAYLAND_MISSED_MAX
                              ? (SDL_Rect *)realloc(buffer->missed, (size_t)size * sizeof *grown)
                              : NULL;
        if (!grown) {
            buffer->whole = 1;
            buffer->missed_count = 0;
            return;
        }
        buffer->missed = grown;
        buffer->missed_size = size;
    }
    memcpy(buffer->missed + buffer->missed_count, changed, (size_t)count * sizeof *changed);
    buffer->missed_count += count;
}

void WaylandPicture_Show(WaylandPicture *picture, WaylandBuffer *buffer, const SDL_Rect *changed,
                         int count)
{
    for (WaylandBuffer &each : picture->buffers) {
        if (&each != buffer && each.buffer) {
            Miss(&each, changed, count);
        }
    }
    buffer->busy = 1;
    picture->shown = buffer;
}

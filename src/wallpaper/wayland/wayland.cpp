// SPDX-License-Identifier: Zlib
// The wallpaper on a wlroots compositor: on each output one surface of the
// layer shell's background layer, below every window and taking no input,
// its rain in the output's real pixels. It draws only when the compositor
// asks for a frame: none comes to an output that is off or that a
// full-screen window covers, so there it sleeps by itself.
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "wallpaper/platform.h"
#include "wallpaper/wayland/buffers.h"
// The layer shell's C header names an argument after a C++ keyword.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-output-unstable-v1-client-protocol.h"

typedef struct Wayland Wayland;

typedef struct WaylandOutput {
    Wayland *wayland;
    uint32_t name;  // the output's global
    struct wl_output *output;
    struct zxdg_output_v1 *xdg_output;
    int x, y;   // its place in the compositor's layout
    int scale;  // pixels a point
    struct wl_surface *surface;
    struct zwlr_layer_surface_v1 *layer;
    int width, height;  // in points, as the compositor configured the surface
    struct wl_callback *frame;
    int may_draw;  // a frame was asked for since the last one drawn
    WallpaperMonitor *monitor;
    WaylandPicture *picture;
    struct WaylandOutput *next;
} WaylandOutput;

struct Wayland {
    const WallpaperOptions *options;
    struct wl_display *display;
    struct wl_registry *registry;
    struct wl_compositor *compositor;
    struct wl_shm *shm;
    struct zwlr_layer_shell_v1 *shell;
    struct zxdg_output_manager_v1 *xdg_outputs;
    WaylandOutput *outputs;
    int failed;  // a monitor's rain could not be made
};

static void DropRain(WaylandOutput *output)
{
    WaylandPicture_Destroy(output->picture);
    output->picture = NULL;
    WallpaperMonitor_Destroy(output->monitor);
    output->monitor = NULL;
}

static void DropSurface(WaylandOutput *output)
{
    if (output->frame) {
        wl_callback_destroy(output->frame);
        output->frame = NULL;
    }
    if (output->layer) {
        zwlr_layer_surface_v1_destroy(output->layer);
        output->layer = NULL;
    }
    if (output->surface) {
        wl_surface_destroy(output->surface);
        output->surface = NULL;
    }
    DropRain(output);
    output->may_draw = 0;
}

static void DestroyOutput(WaylandOutput *output)
{
    DropSurface(output);
    if (output->xdg_output) {
        zxdg_output_v1_destroy(output->xdg_output);
    }
    if (output->output) {
        if (wl_output_get_version(output->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
            wl_output_release(output->output);
        } else {
            wl_output_destroy(output->output);
        }
    }
    free(output);
}

static void FrameDone(void *data, struct wl_callback *callback, uint32_t);
static const struct wl_callback_listener kFrameListener = {FrameDone};

// Paints the rain into a buffer the compositor does not hold, hands it over
// with what changed there as its damage, and asks to be told when the next
// frame is welcome. While the compositor holds every buffer the ticks wait,
// to be painted with the next.
static void Paint(WaylandOutput *output)
{
    WaylandBuffer *buffer = WaylandPicture_Next(output->picture);
    if (!buffer) {
        for (const WaylandBuffer &held : output->picture->buffers) {
            if (held.busy) {
                return;  // until the compositor lets one go
            }
        }
        fprintf(stderr, "Could not make the output's pixels: %s\n", SDL_GetError());
        output->wayland->failed = 1;
        return;
    }
    int count = 0;
    const SDL_Rect *changed = WaylandPicture_Paint(output->picture, buffer, &count);
    if (!changed) {
        fprintf(stderr, "Could not paint the rain: %s\n", SDL_GetError());
        output->wayland->failed = 1;
        return;
    }
    if (count == 0) {
        return;
    }
    wl_surface_attach(output->surface, buffer->buffer, 0, 0);
    for (int i = 0; i < count; i++) {
        wl_surface_damage_buffer(output->surface, changed[i].x, changed[i].y, changed[i].w,
                                 changed[i].h);
    }
    if (!output->frame) {
        output->frame = wl_surface_frame(output->surface);
        wl_callback_add_listener(output->frame, &kFrameListener, output);
    }
    output->may_draw = 0;
    wl_surface_commit(output->surface);
}

// A rain of the output's pixels, seeded by its place, shown at once.
static void MakeRain(WaylandOutput *output)
{
    DropRain(output);
    const int scale = output->scale > 0 ? output->scale : 1;
    const int width = output->width * scale, height = output->height * scale;
    output->monitor = WallpaperMonitor_Create(&output->wayland->options->settings, output->x,
                                              output->y, width, height, (float)scale);
    output->picture =
        output->monitor ? WaylandPicture_Create(output->wayland->shm, output->monitor->rain) : NULL;
    if (!output->picture) {
        if (output->monitor) {
            fprintf(stderr, "Could not make the output's pixels: %s\n", SDL_GetError());
        }
        output->wayland->failed = 1;
        return;
    }
    wl_surface_set_buffer_scale(output->surface, scale);
    // Its clock starts with this first picture.
    WallpaperMonitor_Advance(output->monitor, SDL_GetPerformanceCounter(),
                             SDL_GetPerformanceFrequency());
    Paint(output);
}

static void FrameDone(void *data, struct wl_callback *callback, uint32_t)
{
    WaylandOutput *output = (WaylandOutput *)data;
    wl_callback_destroy(callback);
    output->frame = NULL;
    output->may_draw = 1;
}

static void Configure(void *data, struct zwlr_layer_surface_v1 *layer, uint32_t serial,
                      uint32_t width, uint32_t height)
{
    WaylandOutput *output = (WaylandOutput *)data;
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored to every edge, the compositor gives the output's size; a
    // size of none leaves the rain as it is.
    const int sized = width > 0 && height > 0;
    if (sized &&
        (!output->monitor || (int)width != output->width || (int)height != output->height)) {
        output->width = (int)width;
        output->height = (int)height;
        MakeRain(output);
    } else {
        wl_surface_commit(output->surface);
    }
}

// The compositor will show it no more: its output has gone or was turned
// into something else.
static void Closed(void *data, struct zwlr_layer_surface_v1 *)
{
    DropSurface((WaylandOutput *)data);
}

static const struct zwlr_layer_surface_v1_listener kLayerListener = {Configure, Closed};

// The output's background: the whole of it, below everything, over any
// panel's place, with no keyboard and an empty input region, so that every
// click goes to what lies beneath. Its first commit has no buffer: the
// compositor answers with its size.
static void MakeSurface(Wayland *wayland, WaylandOutput *output)
{
    output->surface = wl_compositor_create_surface(wayland->compositor);
    struct wl_region *nothing = wl_compositor_create_region(wayland->compositor);
    wl_surface_set_input_region(output->surface, nothing);
    wl_region_destroy(nothing);
    output->layer =
        zwlr_layer_shell_v1_get_layer_surface(wayland->shell, output->surface, output->output,
                                              ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wallpaper");
    zwlr_layer_surface_v1_add_listener(output->layer, &kLayerListener, output);
    zwlr_layer_surface_v1_set_size(output->layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(
        output->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(output->layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        output->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(output->surface);
}

static void Geometry(void *, struct wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t,
                     const char *, const char *, int32_t)
{}

static void Mode(void *, struct wl_output *, uint32_t, int32_t, int32_t, int32_t) {}

// A new scale or place is a new rain; a new size comes as a configure.
static void OutputDone(void *data, struct wl_output *)
{
    WaylandOutput *output = (WaylandOutput *)data;
    if (output->monitor && (output->monitor->x != output->x || output->monitor->y != output->y ||
                            output->monitor->scale != (float)output->scale)) {
        MakeRain(output);
    }
}

static void Scale(void *data, struct wl_output *, int32_t factor)
{
    ((WaylandOutput *)data)->scale = factor;
}

static void Name(void *, struct wl_output *, const char *) {}

static void Description(void *, struct wl_output *, const char *) {}

static const struct wl_output_listener kOutputListener = {Geometry, Mode, OutputDone,
                                                          Scale,    Name, Description};

static void LogicalPosition(void *data, struct zxdg_output_v1 *, int32_t x, int32_t y)
{
    WaylandOutput *output = (WaylandOutput *)data;
    output->x = x;
    output->y = y;
}

static void LogicalSize(void *, struct zxdg_output_v1 *, int32_t, int32_t) {}

static void XdgDone(void *, struct zxdg_output_v1 *) {}

static void XdgName(void *, struct zxdg_output_v1 *, const char *) {}

static void XdgDescription(void *, struct zxdg_output_v1 *, const char *) {}

static const struct zxdg_output_v1_listener kXdgOutputListener = {LogicalPosition, LogicalSize,
                                                                  XdgDone, XdgName, XdgDescription};

// Asks where the output lies, then for its surface: the compositor tells the
// first before it answers the second.
static void FollowOutput(Wayland *wayland, WaylandOutput *output)
{
    if (wayland->xdg_outputs && !output->xdg_output) {
        output->xdg_output =
            zxdg_output_manager_v1_get_xdg_output(wayland->xdg_outputs, output->output);
        zxdg_output_v1_add_listener(output->xdg_output, &kXdgOutputListener, output);
    }
    if (!output->surface) {
        MakeSurface(wayland, output);
    }
}

static void AddOutput(Wayland *wayland, uint32_t name, uint32_t version)
{
    WaylandOutput *output = (WaylandOutput *)calloc(1, sizeof *output);
    if (!output) {
        return;
    }
    output->wayland = wayland;
    output->name = name;
    output->scale = 1;
    output->output = (struct wl_output *)wl_registry_bind(
        wayland->registry, name, &wl_output_interface, SDL_min(version, 4u));
    wl_output_add_listener(output->output, &kOutputListener, output);
    output->next = wayland->outputs;
    wayland->outputs = output;
    // At start-up the others may not be bound yet: Wallpaper_RunWayland
    // follows the first outputs once every global is known.
    if (wayland->shell) {
        FollowOutput(wayland, output);
    }
}

static void Global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    Wayland *wayland = (Wayland *)data;
    if (strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
        wayland->compositor =
            (struct wl_compositor *)wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        wayland->shm = (struct wl_shm *)wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        wayland->shell = (struct zwlr_layer_shell_v1 *)wl_registry_bind(
            registry, name, &zwlr_layer_shell_v1_interface, SDL_min(version, 3u));
    } else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        wayland->xdg_outputs = (struct zxdg_output_manager_v1 *)wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, SDL_min(version, 2u));
    } else if (strcmp(interface, wl_output_interface.name) == 0) {
        AddOutput(wayland, name, version);
    }
}

static void GlobalRemove(void *data, struct wl_registry *, uint32_t name)
{
    Wayland *wayland = (Wayland *)data;
    for (WaylandOutput **at = &wayland->outputs; *at; at = &(*at)->next) {
        if ((*at)->name == name) {
            WaylandOutput *gone = *at;
            *at = gone->next;
            DestroyOutput(gone);
            return;
        }
    }
}

static const struct wl_registry_listener kRegistryListener = {Global, GlobalRemove};

static void Disconnect(Wayland *wayland)
{
    while (wayland->outputs) {
        WaylandOutput *output = wayland->outputs;
        wayland->outputs = output->next;
        DestroyOutput(output);
    }
    if (wayland->xdg_outputs) {
        zxdg_output_manager_v1_destroy(wayland->xdg_outputs);
    }
    if (wayland->shell) {
        if (zwlr_layer_shell_v1_get_version(wayland->shell) >=
            ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
            zwlr_layer_shell_v1_destroy(wayland->shell);
        } else {
            wl_proxy_destroy((struct wl_proxy *)wayland->shell);
        }
    }
    if (wayland->shm) {
        wl_shm_destroy(wayland->shm);
    }
    if (wayland->compositor) {
        wl_compositor_destroy(wayland->compositor);
    }
    if (wayland->registry) {
        wl_registry_destroy(wayland->registry);
    }
    if (wayland->display) {
        wl_display_disconnect(wayland->display);
    }
}

// Runs the ticks due on each output that may draw and paints those that
// moved; gives how long to sleep before the next is due, -1 for as long as
// it takes the compositor to ask.
static int Draw(Wayland *wayland)
{
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t now = SDL_GetPerformanceCounter();
    float sleep_ms = -1.0f;
    for (WaylandOutput *output = wayland->outputs; output; output = output->next) {
        if (!output->may_draw || !output->monitor) {
            continue;
        }
        if (WallpaperMonitor_Advance(output->monitor, now, frequency) > 0) {
            Paint(output);
        }
        if (output->may_draw) {
            const float until = WallpaperMonitor_UntilNext(output->monitor);
            sleep_ms = sleep_ms < 0.0f ? until : SDL_min(sleep_ms, until);
        }
    }
    return sleep_ms < 0.0f ? -1 : (int)SDL_ceilf(sleep_ms);
}

// Waits for the compositor, a stop signal or `timeout_ms` (-1: no end) and
// handles what the compositor sent. -1 when the connection is lost.
static int Wait(Wayland *wayland, int timeout_ms)
{
    struct wl_display *display = wayland->display;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return -1;
        }
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return -1;
    }
    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0},
                            {Wallpaper_StopFd(), POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(display) < 0) {
            return -1;
        }
    } else {
        wl_display_cancel_read(display);
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) {
        return -1;
    }
    return wl_display_dispatch_pending(display) < 0 ? -1 : 0;
}

int Wallpaper_RunWayland(const WallpaperOptions *options)
{
    Wayland wayland;
    memset(&wayland, 0, sizeof wayland);
    wayland.options = options;
    wayland.display = wl_display_connect(NULL);
    if (!wayland.display) {
        fprintf(stderr, "Could not reach the Wayland compositor \"%s\"\n",
                getenv("WAYLAND_DISPLAY"));
        return 1;
    }
    wayland.registry = wl_display_get_registry(wayland.display);
    wl_registry_add_listener(wayland.registry, &kRegistryListener, &wayland);
    int status = 0;
    if (wl_display_roundtrip(wayland.display) < 0) {
        fprintf(stderr, "Lost the Wayland compositor\n");
        status = 1;
    } else if (!wayland.shell) {
        fprintf(stderr, "This Wayland compositor has no layer shell (zwlr_layer_shell_v1), which "
                        "a wallpaper needs: GNOME and KDE draw their own\n");
        status = 1;
    } else if (!wayland.compositor || !wayland.shm) {
        fprintf(stderr, "This Wayland compositor lacks wl_compositor 4 or wl_shm\n");
        status = 1;
    } else {
        for (WaylandOutput *output = wayland.outputs; output; output = output->next) {
            FollowOutput(&wayland, output);
        }
        int sleep_ms = -1;
        while (!Wallpaper_Stopping() && !wayland.failed) {
            if (Wait(&wayland, sleep_ms) != 0) {
                fprintf(stderr, "Lost the Wayland compositor\n");
                status = 1;
                break;
            }
            sleep_ms = Draw(&wayland);
        }
        if (wayland.failed) {
            status = 1;
        }
    }
    Disconnect(&wayland);
    return status;
}

// SPDX-License-Identifier: Zlib
// The wallpaper on X11: a desktop window on each of XRandR's monitors, each
// painted once a tick while it can be seen, and the program asleep on the
// connection in between: with no timer at all while nothing can be seen.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>
#include <math.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>

#include "platform/platform.h"
#include "wallpaper/platform.h"
#include "wallpaper/x11/x11.h"

// While the display is off, how often to ask whether it is back on, and
// while it shows, how often to ask whether it went off: DPMS tells no one.
enum { X11_DPMS_ASK_MS = 1000 };

static int Fail(X11Wallpaper *wallpaper, const char *line)
{
    fprintf(stderr, "%s\n", line);
    (void)wallpaper;
    return 1;
}

// The pixels are painted as XRGB8888: the visual must hold them so.
static int TrueColour(X11Wallpaper *wallpaper)
{
    Visual *v = wallpaper->visual;
    return (wallpaper->depth == 24 || wallpaper->depth == 32) && v->red_mask == 0xFF0000 &&
           v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
}

static int Start(X11Wallpaper *wallpaper, const WallpaperOptions *options)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "Could not open the X display \"%s\"\n", XDisplayName(NULL));
        return 1;
    }
    wallpaper->dpy = dpy;
    wallpaper->options = options;
    const int screen = DefaultScreen(dpy);
    wallpaper->root = RootWindow(dpy, screen);
    wallpaper->visual = DefaultVisual(dpy, screen);
    wallpaper->depth = DefaultDepth(dpy, screen);
    wallpaper->saver_event = -1;
    X11_InternAtoms(dpy, &wallpaper->atoms);
    if (X11_DesktopTaken(wallpaper)) {
        return 1;
    }
    if (!TrueColour(wallpaper)) {
        return Fail(wallpaper, "The X display's default visual is not 24-bit true colour");
    }
    int error_base, major, minor;
    if (!XRRQueryExtension(dpy, &wallpaper->randr_event, &error_base)) {
        return Fail(wallpaper, "The X display has no XRandR extension");
    }
    int shape_event, shape_error;
    if (!XShapeQueryExtension(dpy, &shape_event, &shape_error)) {
        return Fail(wallpaper, "The X display has no shape extension, which lets clicks through");
    }
    Bool pixmaps;
    wallpaper->shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps) ? 1 : 0;
    int saver_error;
    if (XScreenSaverQueryExtension(dpy, &wallpaper->saver_event, &saver_error)) {
        XScreenSaverSelectInput(dpy, wallpaper->root, ScreenSaverNotifyMask);
    } else {
        wallpaper->saver_event = -1;
    }
    int dpms_event, dpms_error;
    wallpaper->dpms = DPMSQueryExtension(dpy, &dpms_event, &dpms_error) && DPMSCapable(dpy);
    wallpaper->gc = XCreateGC(dpy, wallpaper->root, 0, NULL);
    // What the window manager says on the root window, and the monitors.
    XSelectInput(dpy, wallpaper->root, PropertyChangeMask);
    // A monitor that comes or goes changes the screen's size, or at least a
    // crtc or an output.
    XRRSelectInput(dpy, wallpaper->root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    wallpaper->scale = options->settings.size ? 1.0f : Platform_DisplayScale();
    if (X11_FollowMonitors(wallpaper) != 0) {
        return Fail(wallpaper, "Could not make a window on any monitor");
    }
    X11_FindCovered(wallpaper);
    return 0;
}

static void Stop(X11Wallpaper *wallpaper)
{
    for (int i = 0; i < wallpaper->monitor_count; i++) {
        X11Monitor_Destroy(wallpaper, wallpaper->monitors[i]);
    }
    wallpaper->monitor_count = 0;
    if (wallpaper->dpy) {
        if (wallpaper->gc) {
            XFreeGC(wallpaper->dpy, wallpaper->gc);
        }
        XCloseDisplay(wallpaper->dpy);
    }
}

// Whether xscreensaver says it blanks or locks the screen.
static int SaverStatus(X11Wallpaper *wallpaper)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    int on = 0;
    if (XGetWindowProperty(wallpaper->dpy, wallpaper->root, wallpaper->atoms.saver_status, 0, 1,
                           False, XA_INTEGER, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count > 0) {
        const unsigned long status = ((const unsigned long *)data)[0];
        on = status == wallpaper->atoms.saver_blank || status == wallpaper->atoms.saver_lock;
    }
    if (data) {
        XFree(data);
    }
    return on;
}

static int DisplayOff(X11Wallpaper *wallpaper)
{
    CARD16 level;
    BOOL enabled;
    return wallpaper->dpms && DPMSInfo(wallpaper->dpy, &level, &enabled) && enabled &&
           level != DPMSModeOn;
}

static X11Monitor *MonitorOf(X11Wallpaper *wallpaper, Window w)
{
    for (int i = 0; i < wallpaper->monitor_count; i++) {
        if (wallpaper->monitors[i]->window == w) {
            return wallpaper->monitors[i];
        }
    }
    return NULL;
}

// Acts on one event; sets `*restack` when what covers the monitors may have
// changed and `*monitors` when the monitors may have.
static void HandleEvent(X11Wallpaper *wallpaper, XEvent *event, int *restack, int *monitors)
{
    const X11Atoms *a = &wallpaper->atoms;
    if (event->type == wallpaper->randr_event + RRScreenChangeNotify ||
        event->type == wallpaper->randr_event + RRNotify) {
        XRRUpdateConfiguration(event);
        *monitors = 1;
        return;
    }
    if (wallpaper->saver_event >= 0 && event->type == wallpaper->saver_event + ScreenSaverNotify) {
        const XScreenSaverNotifyEvent *saver = (const XScreenSaverNotifyEvent *)event;
        wallpaper->saver_on = saver->state == ScreenSaverOn;
        return;
    }
    switch (event->type) {
    case Expose: {
        // The window's pixels are all in its image: what was uncovered is
        // sent again as it is.
        X11Monitor *m = MonitorOf(wallpaper, event->xexpose.window);
        if (m) {
            const SDL_Rect r = {event->xexpose.x, event->xexpose.y, event->xexpose.width,
                                event->xexpose.height};
            X11Monitor_Send(wallpaper, m, &r, 1);
        }
        break;
    }
    case PropertyNotify: {
        const Atom p = event->xproperty.atom;
        if (p == a->client_list_stacking || p == a->current_desktop || p == a->state ||
            p == a->desktop) {
            *restack = 1;
        } else if (p == a->saver_status) {
            wallpaper->saver_on = SaverStatus(wallpaper);
        }
        break;
    }
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
        *restack |= !MonitorOf(wallpaper, event->xany.window);
        break;
    default:
        break;
    }
}

// Runs the ticks due on each monitor that shows and sends what they changed;
// gives the milliseconds until the next is due, or -1 when none shows.
static int Tick(X11Wallpaper *wallpaper)
{
    const uint64_t now = SDL_GetPerformanceCounter();
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const int asleep = wallpaper->saver_on || wallpaper->display_off;
    float wait = -1.0f;
    for (int i = 0; i < wallpaper->monitor_count; i++) {
        X11Monitor *m = wallpaper->monitors[i];
        const int shows = !asleep && !m->covered;
        if (!shows) {
            m->showing = 0;
            continue;
        }
        if (!m->showing) {
            // From where it stopped: none of the time it was out of sight.
            WallpaperMonitor_Resume(m->rain, now);
            m->showing = 1;
        }
        if (WallpaperMonitor_Advance(m->rain, now, frequency) > 0) {
            int count = 0;
            const SDL_Rect *changed =
                WallpaperMonitor_Paint(m->rain, m->image->data, m->image->bytes_per_line, &count);
            if (changed) {
                X11Monitor_Send(wallpaper, m, changed, count);
            } else {
                SDL_Log("Could not paint the rain: %s\n", SDL_GetError());
            }
        }
        const float until = WallpaperMonitor_UntilNext(m->rain);
        if (wait < 0.0f || until < wait) {
            wait = until;
        }
    }
    if (wait < 0.0f) {
        return -1;
    }
    const int ms = (int)ceilf(wait);
    return ms > 0 ? ms : 1;
}

int Wallpaper_RunX11(const WallpaperOptions *options)
{
    X11Wallpaper wallpaper;
    memset(&wallpaper, 0, sizeof wallpaper);
    int status = Start(&wallpaper, options);
    if (status != 0) {
        Stop(&wallpaper);
        return status;
    }
    Display *dpy = wallpaper.dpy;
    wallpaper.saver_on = SaverStatus(&wallpaper);
    uint64_t dpms_asked = 0;
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    while (!Wallpaper_Stopping()) {
        int restack = 0, monitors = 0;
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            HandleEvent(&wallpaper, &event, &restack, &monitors);
        }
        if (monitors) {
            if (X11_FollowMonitors(&wallpaper) != 0) {
                fprintf(stderr, "Could not make a window on any monitor\n");
                status = 1;
                break;
            }
            restack = 1;
        }
        if (restack) {
            X11_FindCovered(&wallpaper);
        }
        int any_uncovered = 0;
        for (int i = 0; i < wallpaper.monitor_count; i++) {
            any_uncovered |= !wallpaper.monitors[i]->covered;
        }
        // DPMS sends no event: asked now and then while something could show.
        const uint64_t now = SDL_GetPerformanceCounter();
        if (any_uncovered && !wallpaper.saver_on &&
            (now - dpms_asked) * 1000 >= X11_DPMS_ASK_MS * frequency) {
            wallpaper.display_off = DisplayOff(&wallpaper);
            dpms_asked = now;
        }
        int wait = Tick(&wallpaper);
        if (wallpaper.display_off && any_uncovered && !wallpaper.saver_on) {
            wait = X11_DPMS_ASK_MS;
        }
        XFlush(dpy);
        struct pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0},
                                {Wallpaper_StopFd(), POLLIN, 0}};
        if (XPending(dpy) == 0) {
            poll(fds, 2, wait);
        }
    }
    Stop(&wallpaper);
    return status;
}

// SPDX-License-Identifier: Zlib
// Which monitors nobody can see: those a full-screen or maximised window of
// the current workspace covers. A compositing manager sends no
// VisibilityNotify, so this is read from the window manager's properties.
#include <X11/Xatom.h>
#include <stdlib.h>

#include "wallpaper/x11/x11.h"

static int ignored_error;

static int IgnoreError(Display *, XErrorEvent *)
{
    ignored_error = 1;
    return 0;
}

// A property of 32-bit items; `*count` of them, to be freed with XFree.
static unsigned long *Items(Display *dpy, Window w, Atom property, Atom type, unsigned long *count)
{
    Atom got_type;
    int format;
    unsigned long after;
    unsigned char *data = NULL;
    *count = 0;
    if (XGetWindowProperty(dpy, w, property, 0, 1024, False, type, &got_type, &format, count,
                           &after, &data) != Success ||
        format != 32 || !data) {
        if (data) {
            XFree(data);
        }
        *count = 0;
        return NULL;
    }
    return (unsigned long *)data;
}

static int HasItem(const unsigned long *items, unsigned long count, Atom item)
{
    for (unsigned long i = 0; i < count; i++) {
        if (items[i] == item) {
            return 1;
        }
    }
    return 0;
}

// Whether `client` fills the screen or is maximised both ways, not hidden,
// on `desktop` or on all of them.
static int Covers(X11Wallpaper *wallpaper, Window client, unsigned long desktop)
{
    Display *dpy = wallpaper->dpy;
    const X11Atoms *a = &wallpaper->atoms;
    unsigned long count;
    unsigned long *state = Items(dpy, client, a->state, XA_ATOM, &count);
    const int big =
        HasItem(state, count, a->state_fullscreen) ||
        (HasItem(state, count, a->state_max_vert) && HasItem(state, count, a->state_max_horz));
    const int hidden = HasItem(state, count, a->state_hidden);
    if (state) {
        XFree(state);
    }
    if (!big || hidden) {
        return 0;
    }
    unsigned long *on = Items(dpy, client, a->desktop, XA_CARDINAL, &count);
    // Xlib hands out a 32-bit item as a long, sign and all.
    const int here = !on || count == 0 || (on[0] & 0xFFFFFFFFul) == desktop ||
                     (on[0] & 0xFFFFFFFFul) == 0xFFFFFFFFul;
    if (on) {
        XFree(on);
    }
    return here;
}

void X11_FindCovered(X11Wallpaper *wallpaper)
{
    Display *dpy = wallpaper->dpy;
    const X11Atoms *a = &wallpaper->atoms;
    for (int i = 0; i < wallpaper->monitor_count; i++) {
        wallpaper->monitors[i]->covered = 0;
    }
    unsigned long count;
    unsigned long *current = Items(dpy, wallpaper->root, a->current_desktop, XA_CARDINAL, &count);
    const unsigned long desktop = current && count > 0 ? current[0] : 0;
    if (current) {
        XFree(current);
    }
    unsigned long *clients =
        Items(dpy, wallpaper->root, a->client_list_stacking, XA_WINDOW, &count);
    // A client may go while it is asked about.
    ignored_error = 0;
    XErrorHandler previous = XSetErrorHandler(IgnoreError);
    for (unsigned long c = 0; c < count; c++) {
        const Window client = (Window)clients[c];
        // A window manager may take a window the size of a monitor for a
        // full-screen one: ours cover nothing.
        int ours = 0;
        for (int i = 0; i < wallpaper->monitor_count; i++) {
            ours |= wallpaper->monitors[i]->window == client;
        }
        if (ours) {
            continue;
        }
        // Its state and size change what it covers; a client's window has
        // room for every client's masks.
        XSelectInput(dpy, client, PropertyChangeMask | StructureNotifyMask);
        if (!Covers(wallpaper, client, desktop)) {
            continue;
        }
        XWindowAttributes attributes;
        int x, y;
        Window child;
        if (!XGetWindowAttributes(dpy, client, &attributes) ||
            !XTranslateCoordinates(dpy, client, wallpaper->root, 0, 0, &x, &y, &child)) {
            continue;
        }
        // A maximised window leaves the panels out: the monitor it is on is
        // the one that holds its middle.
        const int mid_x = x + attributes.width / 2;
        const int mid_y = y + attributes.height / 2;
        for (int i = 0; i < wallpaper->monitor_count; i++) {
            X11Monitor *m = wallpaper->monitors[i];
            if (mid_x >= m->rain->x && mid_x < m->rain->x + m->rain->width && mid_y >= m->rain->y &&
                mid_y < m->rain->y + m->rain->height) {
                m->covered = 1;
            }
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (clients) {
        XFree(clients);
    }
}

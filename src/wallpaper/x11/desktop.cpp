// SPDX-License-Identifier: Zlib
// A desktop-icons program paints the desktop with an opaque window of its
// own: a second desktop window either hides its icons or is hidden by them.
#include <X11/Xatom.h>
#include <stdio.h>
#include <string.h>

#include "wallpaper/x11/x11.h"

static const struct {
    const char *name;  // its WM_CLASS name or class, as the program sets it
    const char *off;   // how to turn its desktop off
} kIconPrograms[] = {
    {"xfdesktop", "xfdesktop draws the desktop here, over the rain: end it with xfdesktop --quit "
                  "(and take it out of the session) to see the rain"},
    {"pcmanfm", "pcmanfm --desktop draws the desktop here, over the rain: end it with pcmanfm "
                "--desktop-off (and take --desktop out of the session) to see the rain"},
    {"caja", "caja draws the desktop here, over the rain: turn it off with gsettings set "
             "org.mate.background show-desktop-icons false to see the rain"},
    {"nemo-desktop", "nemo-desktop draws the desktop here, over the rain: turn it off with "
                     "gsettings set org.nemo.desktop show-desktop-icons false to see the rain"},
};

static int IsDesktopWindow(X11Wallpaper *wallpaper, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    int desktop = 0;
    if (XGetWindowProperty(wallpaper->dpy, w, wallpaper->atoms.type, 0, 16, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const unsigned long *types = (const unsigned long *)data;
        for (unsigned long i = 0; i < count; i++) {
            desktop |= types[i] == wallpaper->atoms.type_desktop;
        }
    }
    if (data) {
        XFree(data);
    }
    return desktop;
}

// The line for a desktop window of one of the programs, or none.
static const char *IconProgram(X11Wallpaper *wallpaper, Window w)
{
    if (!IsDesktopWindow(wallpaper, w)) {
        return NULL;
    }
    XClassHint hint = {NULL, NULL};
    if (!XGetClassHint(wallpaper->dpy, w, &hint)) {
        return NULL;
    }
    const char *line = NULL;
    for (size_t i = 0; !line && i < sizeof kIconPrograms / sizeof kIconPrograms[0]; i++) {
        if ((hint.res_name && strcasecmp(hint.res_name, kIconPrograms[i].name) == 0) ||
            (hint.res_class && strcasecmp(hint.res_class, kIconPrograms[i].name) == 0)) {
            line = kIconPrograms[i].off;
        }
    }
    XFree(hint.res_name);
    XFree(hint.res_class);
    return line;
}

static int ignored_error;

static int IgnoreError(Display *, XErrorEvent *)
{
    ignored_error = 1;
    return 0;
}

int X11_DesktopTaken(X11Wallpaper *wallpaper)
{
    // The top-level windows and, under a window manager, the clients inside
    // its frames.
    Display *dpy = wallpaper->dpy;
    ignored_error = 0;
    XErrorHandler previous = XSetErrorHandler(IgnoreError);
    const char *line = NULL;
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    if (XQueryTree(dpy, wallpaper->root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; !line && i < count; i++) {
            line = IconProgram(wallpaper, children[i]);
            Window *inner = NULL;
            unsigned int inner_count = 0;
            if (!line && XQueryTree(dpy, children[i], &root, &parent, &inner, &inner_count)) {
                for (unsigned int j = 0; !line && j < inner_count; j++) {
                    line = IconProgram(wallpaper, inner[j]);
                }
            }
            if (inner) {
                XFree(inner);
            }
        }
    }
    if (children) {
        XFree(children);
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (line) {
        fprintf(stderr, "%s\n", line);
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: Zlib
// What the X11 side's files share: the connection, its atoms, and a window
// with its pixels for each of XRandR's monitors.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "wallpaper/wallpaper.h"

typedef struct X11Atoms {
    Atom type, type_desktop;
    Atom state, state_below, state_sticky, state_skip_taskbar, state_skip_pager;
    Atom state_fullscreen, state_max_vert, state_max_horz, state_hidden;
    Atom desktop, current_desktop, client_list, client_list_stacking, pid;
    Atom saver_status, saver_blank, saver_lock;
    Atom wm_check;
} X11Atoms;

typedef struct X11Monitor {
    Window window;
    XImage *image;  // the window's pixels, which the rain is painted into
    XShmSegmentInfo shm;
    int shared;   // the image lies in memory the server reads
    int covered;  // by a full-screen or maximised window
    int showing;  // its clock ran at the last tick: not covered, the display awake
    int mapped;   // the server has said so
    WallpaperMonitor *rain;
} X11Monitor;

enum { X11_MONITORS_MAX = 16 };

typedef struct X11Wallpaper {
    Display *dpy;
    Window root;
    Visual *visual;
    int depth;
    GC gc;
    X11Atoms atoms;
    int randr_event;  // XRandR's first event
    int shm;          // MIT-SHM works on this connection
    int saver_event;  // the screen saver extension's first event, or -1
    int dpms;         // whether DPMS is there to ask
    float scale;
    const WallpaperOptions *options;
    X11Monitor *monitors[X11_MONITORS_MAX];
    int monitor_count;
    int saver_on;     // a screen saver covers the screen
    int display_off;  // DPMS has turned the display off
} X11Wallpaper;

void X11_InternAtoms(Display *dpy, X11Atoms *atoms);

// A desktop window on the monitor at `x`, `y` of `width` x `height`, with its
// rain; none, after logging why, when it cannot be made.
X11Monitor *X11Monitor_Create(X11Wallpaper *wallpaper, int x, int y, int width, int height);
// Accepts none and a half-made one.
void X11Monitor_Destroy(X11Wallpaper *wallpaper, X11Monitor *monitor);
// Sends `count` rectangles of the monitor's pixels to its window.
void X11Monitor_Send(X11Wallpaper *wallpaper, X11Monitor *monitor, const SDL_Rect *rects,
                     int count);

// Makes the windows match XRandR's monitors now: the same ones kept, the
// others' windows made or destroyed. 0, or -1 when none could be made.
int X11_FollowMonitors(X11Wallpaper *wallpaper);

// Marks each monitor that a full-screen or maximised window of the current
// workspace covers, and asks to hear of what could change that.
void X11_FindCovered(X11Wallpaper *wallpaper);

// Whether a desktop-icons program's window owns the desktop: 1 after one
// line on standard error naming it and how to turn its desktop off.
int X11_DesktopTaken(X11Wallpaper *wallpaper);

// SPDX-License-Identifier: Zlib
// A monitor's desktop window: below all others on every workspace, left out
// of task bars and pagers, taking no focus and no input, its pixels shared
// with the server where it can.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "wallpaper/x11/x11.h"

// Keeps one desktop window per monitor and puts the rain's pixels into it. X11_FollowMonitors
// compares XRandR's list with the windows at hand, keeps those whose place and size match, and has
// X11Monitor_Destroy and X11Monitor_Create deal with the rest. Creating goes from rain to image to
// window, since the image takes its size from the rain; X11Monitor_Send then copies rectangles of
// that image to the window. The atoms must be interned before a window is made, as DescribeWindow
// reads them from the shared X11Wallpaper.
void X11_InternAtoms(Display *dpy, X11Atoms *atoms)
{
    // The order is that of X11Atoms' fields, because the result is copied over the struct as one
    // block: the third name lands in `state`, the twelfth in `desktop`. A new name and its field
    // must go in at the same place in both.
    static const char *const kNames[] = {"_NET_WM_WINDOW_TYPE",
                                         "_NET_WM_WINDOW_TYPE_DESKTOP",
                                         "_NET_WM_STATE",
                                         "_NET_WM_STATE_BELOW",
                                         "_NET_WM_STATE_STICKY",
                                         "_NET_WM_STATE_SKIP_TASKBAR",
                                         "_NET_WM_STATE_SKIP_PAGER",
                                         "_NET_WM_STATE_FULLSCREEN",
                                         "_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                                         "_NET_WM_STATE_HIDDEN",
                                         "_NET_WM_DESKTOP",
                                         "_NET_CURRENT_DESKTOP",
                                         "_NET_CLIENT_LIST",
                                         "_NET_CLIENT_LIST_STACKING",
                                         "_NET_WM_PID",
                                         "_SCREENSAVER_STATUS",
                                         "BLANK",
                                         "LOCK",
                                         "_NET_SUPPORTING_WM_CHECK"};
    Atom got[sizeof kNames / sizeof kNames[0]];
    XInternAtoms(dpy, (char **)kNames, (int)(sizeof kNames / sizeof kNames[0]), False, got);
    // Compares sizes only, so it catches a name or field added on one side but not two that
    // changed places.
    static_assert(sizeof got == sizeof *atoms, "an atom for each name");
    memcpy(atoms, got, sizeof got);
}

// Carries the answer from NoteShmFailed to MakeImage, as Xlib hands an error handler no pointer of
// the caller's. It has to be cleared before each try.
static int shm_failed;

// Takes the place of Xlib's default handler, which would end the process when the server refuses
// to attach. Xlib ignores the value returned.
static int NoteShmFailed(Display *, XErrorEvent *)
{
    shm_failed = 1;
    return 0;
}

// The image in shared memory, or in the process's own when the server cannot
// share it (a display over the network).
static int MakeImage(X11Wallpaper *wallpaper, X11Monitor *monitor)
{
    Display *dpy = wallpaper->dpy;
    if (wallpaper->shm) {
        monitor->image = XShmCreateImage(
            dpy, wallpaper->visual, (unsigned)wallpaper->depth, ZPixmap, NULL, &monitor->shm,
            (unsigned)monitor->rain->width, (unsigned)monitor->rain->height);
        // Another pixel size falls through to the plain image below, which is held to the same
        // test and fails for good there.
        if (monitor->image && monitor->image->bits_per_pixel != 32) {
            XDestroyImage(monitor->image);
            monitor->image = NULL;
        }
        if (monitor->image) {
            // The row length is Xlib's own, padding included: 1920 pixels of 32 bits make 7680
            // bytes, so 1080 rows ask for 8294400.
            monitor->shm.shmid = shmget(
                IPC_PRIVATE, (size_t)monitor->image->bytes_per_line * (size_t)monitor->rain->height,
                IPC_CREAT | 0600);
            // shmat reports failure as -1 and not as NULL; a failed shmget is given the same
            // value, so that one test covers both.
            monitor->shm.shmaddr =
                monitor->shm.shmid >= 0 ? (char *)shmat(monitor->shm.shmid, NULL, 0) : (char *)-1;
            if (monitor->shm.shmaddr != (char *)-1) {
                monitor->image->data = monitor->shm.shmaddr;
                // Holds for the server's side only, which just reads the pixels; this process
                // attached the segment for writing.
                monitor->shm.readOnly = True;
                shm_failed = 0;
                XErrorHandler previous = XSetErrorHandler(NoteShmFailed);
                XShmAttach(dpy, &monitor->shm);
                // XShmAttach only queues a request, and a refusal comes back later as an error
                // event. Waiting here makes it arrive while NoteShmFailed is still installed, and
                // before `shm_failed` is looked at.
                XSync(dpy, False);
                XSetErrorHandler(previous);
                // Gone once both have let go of it.
                shmctl(monitor->shm.shmid, IPC_RMID, NULL);
                if (!shm_failed) {
                    monitor->shared = 1;
                    return 1;
                }
                shmdt(monitor->shm.shmaddr);
            } else if (monitor->shm.shmid >= 0) {
                // The segment was made but could not be attached. System V segments outlive their
                // process, so it has to be removed by hand.
                shmctl(monitor->shm.shmid, IPC_RMID, NULL);
            }
            // Leaves the image no pointer into the segment, which is detached by now or was never
            // attached.
            monitor->image->data = NULL;
            XDestroyImage(monitor->image);
            monitor->image = NULL;
        }
        // One failure turns sharing off for the monitors made later too, which then go straight to
        // the plain image.
        wallpaper->shm = 0;
    }
    // The last 0 lets Xlib work out the row length, which is why the pixels can only be allocated
    // after the image is there.
    monitor->image =
        XCreateImage(dpy, wallpaper->visual, (unsigned)wallpaper->depth, ZPixmap, 0, NULL,
                     (unsigned)monitor->rain->width, (unsigned)monitor->rain->height, 32, 0);
    // On failure the image stays in `monitor`, for the caller to release through
    // X11Monitor_Destroy.
    if (!monitor->image || monitor->image->bits_per_pixel != 32) {
        SDL_Log("The X display keeps other than 32 bits a pixel\n");
        return 0;
    }
    // XDestroyImage frees them with the image.
    monitor->image->data =
        (char *)calloc((size_t)monitor->image->bytes_per_line, (size_t)monitor->rain->height);
    return monitor->image->data != NULL;
}

// What the window manager is to know before the window is mapped.
static void DescribeWindow(X11Wallpaper *wallpaper, X11Monitor *monitor)
{
    Display *dpy = wallpaper->dpy;
    const X11Atoms *a = &wallpaper->atoms;
    const Window w = monitor->window;
    // With format 32 Xlib reads an array of C longs, 8 bytes each on 64-bit Linux, so the values
    // passed here and below are Atom or unsigned long, not 32-bit integers.
    XChangeProperty(dpy, w, a->type, XA_ATOM, 32, PropModeReplace,
                    (const unsigned char *)&a->type_desktop, 1);
    const Atom states[] = {a->state_below, a->state_sticky, a->state_skip_taskbar,
                           a->state_skip_pager};
    XChangeProperty(dpy, w, a->state, XA_ATOM, 32, PropModeReplace, (const unsigned char *)states,
                    4);
    // The value by which the window manager specification means all desktops, rather than the
    // number of one.
    const unsigned long every_desktop = 0xFFFFFFFFul;
    XChangeProperty(dpy, w, a->desktop, XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char *)&every_desktop, 1);
    const unsigned long pid = (unsigned long)getpid();
    XChangeProperty(dpy, w, a->pid, XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)&pid,
                    1);

    XWMHints hints;
    memset(&hints, 0, sizeof hints);
    // Only the fields named in the flags are read, so the rest can stay zero.
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(dpy, w, &hints);
    XSizeHints size;
    memset(&size, 0, sizeof size);
    size.flags = USPosition | USSize | PMinSize | PMaxSize;
    size.x = monitor->rain->x;
    size.y = monitor->rain->y;
    // Equal least and greatest sizes tell the window manager that the window cannot be resized.
    size.width = size.min_width = size.max_width = monitor->rain->width;
    size.height = size.min_height = size.max_height = monitor->rain->height;
    XSetWMNormalHints(dpy, w, &size);
    XClassHint class_hint;
    class_hint.res_name = (char *)"tevrin-wallpaper";
    class_hint.res_class = (char *)"Tevrin-wallpaper";
    XSetClassHint(dpy, w, &class_hint);
    XStoreName(dpy, w, "Tevrin wallpaper");
    // Every click and key goes to what lies beneath.
    XShapeCombineRectangles(dpy, w, ShapeInput, 0, 0, NULL, 0, ShapeSet, Unsorted);
}

X11Monitor *X11Monitor_Create(X11Wallpaper *wallpaper, int x, int y, int width, int height)
{
    // Zeroed, so that X11Monitor_Destroy can tell from a window of 0, no image and `shared` of 0
    // what a half-made monitor lacks.
    X11Monitor *monitor = (X11Monitor *)calloc(1, sizeof *monitor);
    if (!monitor) {
        SDL_Log("calloc unable to allocate memory\n");
        return NULL;
    }
    monitor->rain = WallpaperMonitor_Create(&wallpaper->options->settings, x, y, width, height,
                                            wallpaper->scale);
    if (!monitor->rain || !MakeImage(wallpaper, monitor)) {
        SDL_Log("Could not make the pixels of the monitor at %d,%d\n", x, y);
        X11Monitor_Destroy(wallpaper, monitor);
        return NULL;
    }
    Display *dpy = wallpaper->dpy;
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    // The server paints this wherever the window is uncovered, until pixels are sent there.
    attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    // Asked for at creation, so that the events of the first mapping are not missed.
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    attributes.colormap = DefaultColormap(dpy, DefaultScreen(dpy));
    monitor->window = XCreateWindow(dpy, wallpaper->root, x, y, (unsigned)width, (unsigned)height,
                                    0, wallpaper->depth, InputOutput, wallpaper->visual,
                                    CWBackPixel | CWEventMask | CWColormap, &attributes);
    DescribeWindow(wallpaper, monitor);
    XMapWindow(dpy, monitor->window);
    // A window manager may place it where it likes on mapping: it belongs here.
    XMoveWindow(dpy, monitor->window, x, y);
    return monitor;
}

void X11Monitor_Destroy(X11Wallpaper *wallpaper, X11Monitor *monitor)
{
    if (!monitor) {
        return;
    }
    if (monitor->window) {
        XDestroyWindow(wallpaper->dpy, monitor->window);
    }
    if (monitor->image) {
        if (monitor->shared) {
            // The server lets go first, and the sync waits until it has; then this process does.
            // The segment was marked for removal in MakeImage, so it vanishes with the last of the
            // two.
            XShmDetach(wallpaper->dpy, &monitor->shm);
            XSync(wallpaper->dpy, False);
            shmdt(monitor->shm.shmaddr);
            // Only for shared pixels, whose address is no longer mapped. A plain image keeps its
            // pointer, so its pixels are freed with it.
            monitor->image->data = NULL;
        }
        XDestroyImage(monitor->image);
    }
    WallpaperMonitor_Destroy(monitor->rain);
    free(monitor);
}

void X11Monitor_Send(X11Wallpaper *wallpaper, X11Monitor *monitor, const SDL_Rect *rects, int count)
{
    for (int i = 0; i < count; i++) {
        const SDL_Rect *r = &rects[i];
        if (monitor->shared) {
            // The image matches the window pixel for pixel, so a rectangle at 100,40 is read from
            // and written to 100,40. The server reads shared pixels when it reaches the request,
            // while XPutImage puts a copy into the request itself. False asks for no event on
            // completion.
            XShmPutImage(wallpaper->dpy, monitor->window, wallpaper->gc, monitor->image, r->x, r->y,
                         r->x, r->y, (unsigned)r->w, (unsigned)r->h, False);
        } else {
            XPutImage(wallpaper->dpy, monitor->window, wallpaper->gc, monitor->image, r->x, r->y,
                      r->x, r->y, (unsigned)r->w, (unsigned)r->h);
        }
    }
}

int X11_FollowMonitors(X11Wallpaper *wallpaper)
{
    Display *dpy = wallpaper->dpy;
    int count = 0;
    // True leaves out monitors that are not active.
    XRRMonitorInfo *found = XRRGetMonitors(dpy, wallpaper->root, True, &count);
    XRRMonitorInfo whole;
    if (!found || count <= 0) {
        // No monitors known: the screen as one.
        memset(&whole, 0, sizeof whole);
        whole.width = DisplayWidth(dpy, DefaultScreen(dpy));
        whole.height = DisplayHeight(dpy, DefaultScreen(dpy));
        count = 1;
    }
    const XRRMonitorInfo *monitors = found && count > 0 ? found : &whole;
    // Monitors past the sixteenth get no window, and one they had is destroyed below.
    if (count > X11_MONITORS_MAX) {
        count = X11_MONITORS_MAX;
    }
    // Kept where a monitor has the same place and size, else made anew: a
    // monitor that moved starts from its new place's seed.
    X11Monitor *next[X11_MONITORS_MAX] = {NULL};
    for (int i = 0; i < count; i++) {
        for (int j = 0; j < wallpaper->monitor_count; j++) {
            X11Monitor *old = wallpaper->monitors[j];
            if (old && old->rain->x == monitors[i].x && old->rain->y == monitors[i].y &&
                old->rain->width == monitors[i].width && old->rain->height == monitors[i].height) {
                next[i] = old;
                // Taken out of the old list, so that two monitors of the same place and size, as
                // when mirrored, cannot both claim one window. What remains in the list belongs to
                // no monitor.
                wallpaper->monitors[j] = NULL;
                break;
            }
        }
    }
    // With monitors at 0,0 and 1920,0, moving the second to 0,1080 keeps the first window and
    // destroys the second here; the loop below makes its successor.
    for (int j = 0; j < wallpaper->monitor_count; j++) {
        X11Monitor_Destroy(wallpaper, wallpaper->monitors[j]);
        wallpaper->monitors[j] = NULL;
    }
    int made = 0;
    for (int i = 0; i < count; i++) {
        if (!next[i] && monitors[i].width > 0 && monitors[i].height > 0) {
            next[i] = X11Monitor_Create(wallpaper, monitors[i].x, monitors[i].y, monitors[i].width,
                                        monitors[i].height);
        }
        if (next[i]) {
            // Packed without gaps: if the second of three cannot be made, the third goes to slot 1
            // and the count is 2. The failed one has no entry to match, so the next call tries it
            // again.
            wallpaper->monitors[made++] = next[i];
        }
    }
    wallpaper->monitor_count = made;
    if (found) {
        XRRFreeMonitors(found);
    }
    return made > 0 ? 0 : -1;
}

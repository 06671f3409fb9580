// SPDX-License-Identifier: Zlib
// The saver as an xscreensaver hack: it draws into the window xscreensaver
// names (or the root window), and xscreensaver ends it with SIGTERM. Run from
// a shell with no window named, it opens one of its own.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rain/rain.h"
#include "saver/linux/window.h"
#include "saver/platform.h"
#include "saver/saver.h"

static int window_missing;

static int NoteMissing(Display *, XErrorEvent *)
{
    window_missing = 1;
    return 0;
}

// The root window's id, or whether `*id` names a window, asked of the X
// server before SDL is handed it: SDL would take a bad id for a fatal error.
// `*x` and `*y` get where the window lies on the screen.
static bool CheckWindow(SaverWhere where, unsigned long *id, int *x, int *y)
{
    *x = *y = 0;
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        SDL_Log("Could not open the X display \"%s\"\n", XDisplayName(NULL));
        return false;
    }
    bool found = true;
    if (where == SAVER_ROOT_WINDOW) {
        *id = DefaultRootWindow(dpy);
    } else {
        window_missing = 0;
        XErrorHandler previous = XSetErrorHandler(NoteMissing);
        XWindowAttributes attributes;
        const Status status = XGetWindowAttributes(dpy, (Window)*id, &attributes);
        XSync(dpy, False);
        XSetErrorHandler(previous);
        found = status != 0 && !window_missing;
        Window child;
        if (!found) {
            SDL_Log("No window has the id 0x%lx\n", *id);
        } else if (!XTranslateCoordinates(dpy, (Window)*id, DefaultRootWindow(dpy), 0, 0, x, y,
                                          &child)) {
            *x = *y = 0;
        }
    }
    XCloseDisplay(dpy);
    return found;
}

// The window the saver was handed, and whether the server has said it is gone.
static unsigned long handed_window;
static volatile int handed_gone;
static XErrorHandler xlib_handler;

// xscreensaver may take its window away before the hack has read its
// SIGTERM; Xlib's default would end the process on the first request that
// names it, on any of SDL's connections and even while SDL shuts down. Any
// other error goes on to Xlib's default.
static int NoteGone(Display *dpy, XErrorEvent *error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        error->resourceid == handed_window) {
        handed_gone = 1;
        return 0;
    }
    // SDL wakes its own wait for events with a message to its window, sent on
    // a second connection: the key or button that ends the saver can have the
    // window destroyed before the server takes the message, which then has
    // no one to go to. Not worth ending with 1 for.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    return xlib_handler(dpy, error);
}

int Platform_GuardWindow(const void *native_window)
{
    // Ours again in place of SDL's, which would query the screen from inside
    // the handler and hang in Xlib. SDL puts ours back when it shuts down.
    handed_window = (unsigned long)(uintptr_t)native_window;
    XSetErrorHandler(NoteGone);
    return 0;
}

int Platform_WindowGone(const void *)
{
    return handed_gone;
}

int Platform_SettingsChanged(RainSettings *)
{
    // xscreensaver starts the hack anew with the dialog's new command line.
    return 0;
}

int Platform_FollowWindow(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    // xscreensaver's window may be resized or moved to another monitor's size,
    // and what covered it leaves a hole to paint.
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    return 0;
}

// Whether --help or -h stands anywhere on the line. MATE's saver passes a
// hack settings only when the hack with them and --help ends with 0, so no
// other argument may turn it into a refusal.
static bool AsksForHelp(int argc, char **argv)
{
    for (int at = 1; at < argc; at++) {
        if (strcmp(argv[at], "--help") == 0 || strcmp(argv[at], "-h") == 0) {
            return true;
        }
    }
    return false;
}

// Takes the rain's settings out of argv, leaving the rest in order. -1 to go
// on, or the status to end with after --help or a bad setting.
static int ReadSettings(int *argc, char **argv, RainSettings *settings)
{
    if (AsksForHelp(*argc, argv)) {
        printf("Usage: tevrin-saver [-root | -window-id ID] [OPTION]...\n"
               "Digital rain as a screen saver: in the window xscreensaver names, the root\n"
               "window, or a full-screen window of its own that input ends.\n\n%s"
               "Each setting also as --name=value.\n",
               RainSettings_Help());
        return 0;
    }
    RainSettings_Default(settings, 0);
    char line[512];
    if (RainSettings_TakeOptions(settings, argc, argv, line, sizeof line) != RAIN_OPTION_TAKEN ||
        !RainSettings_CheckFaces(settings, line, sizeof line)) {
        fprintf(stderr, "%s\n", line);
        return 2;
    }
    return -1;
}

int main(int argc, char **argv)
{
    RainSettings settings;
    const int status = ReadSettings(&argc, argv, &settings);
    if (status >= 0) {
        return status;
    }
    unsigned long id = 0;
    int x, y;
    const char *bad = NULL;
    const SaverWhere where =
        Saver_ReadArguments(argc, argv, getenv("XSCREENSAVER_WINDOW"), &id, &bad);
    switch (where) {
    case SAVER_BAD_WINDOW_ID:
        SDL_Log("Not a window id: \"%s\"\n", bad);
        return 1;
    case SAVER_BAD_ARGUMENTS:
        SDL_Log("Unknown argument \"%s\": use -root, -window-id <id>, or none for a window of "
                "its own\n",
                bad);
        return 1;
    case SAVER_ROOT_WINDOW:
    case SAVER_GIVEN_WINDOW:
        if (!CheckWindow(where, &id, &x, &y)) {
            return 1;
        }
        // xscreensaver gives each monitor a hack of its own, which the same
        // unseeded rain would make a row of twins: a window away from the
        // screen's origin starts from its place instead.
        if (!settings.seeded && (x != 0 || y != 0)) {
            settings.seeded = 1;
            settings.seed = (uint32_t)x + 65536u * (uint32_t)y;
        }
        // Before SDL starts, so that SDL keeps it as the one to restore.
        xlib_handler = XSetErrorHandler(NoteGone);
        return Saver_Main((const void *)(uintptr_t)id, &settings);
    case SAVER_OWN_WINDOW:
        break;
    }
    xlib_handler = XSetErrorHandler(NoteGone);
    return Saver_Main(NULL, &settings);
}

// SPDX-License-Identifier: Zlib
// tevrin-wallpaper: reads its command line, does what it asks, and runs the
// rain on the window system the environment names.
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "wallpaper/autostart.h"
#include "wallpaper/instance.h"
#include "wallpaper/platform.h"
#include "wallpaper/wallpaper.h"

// The program as a session will start it: its own file, wherever it lies.
static const char *OwnPath(const char *argv0)
{
    // Static, since the caller gets a pointer into it.
    static char path[4096];
    // readlink adds no terminator, so one byte is kept for the one set below. Where the link
    // cannot be read, the name the program was called by has to do.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return argv0;
    }
    path[n] = '\0';
    return path;
}

static int Autostart(const WallpaperOptions *options, const char *argv0)
{
    char path[4096];
    if (options->action == WALLPAPER_NO_AUTOSTART) {
        const int removed = Wallpaper_RemoveAutostart();
        // The path is worked out again just for the message; the removal found it by itself.
        if (removed > 0 && Wallpaper_AutostartPath(path, sizeof path)) {
            printf("Removed %s: tevrin-wallpaper no longer starts with the session\n", path);
        } else if (removed == 0) {
            printf("tevrin-wallpaper did not start with the session: nothing to remove\n");
        }
        // Finding nothing to remove ends with 0 as well, so asking twice is no error.
        return removed < 0 ? 1 : 0;
    }
    if (Wallpaper_WriteAutostart(OwnPath(argv0), options->given_count, options->given) != 0 ||
        !Wallpaper_AutostartPath(path, sizeof path)) {
        return 1;
    }
    printf("Wrote %s: tevrin-wallpaper starts with the session\n", path);
    return 0;
}

static int Run(const WallpaperOptions *options)
{
    char key[256];
    if (!Wallpaper_DisplayKey(key, sizeof key)) {
        fprintf(stderr, "No display: neither WAYLAND_DISPLAY nor DISPLAY is set\n");
        return 1;
    }
    // Stopping needs neither the signal handlers nor the fonts, so it leaves before this process
    // sets up anything of its own.
    if (options->action == WALLPAPER_STOP) {
        return Wallpaper_StopDisplay(key);
    }
    // Caught before the lock is ours, so that the next one's SIGTERM always
    // ends this one cleanly.
    if (Wallpaper_CatchSignals() != 0) {
        perror("Could not catch the stop signals");
        return 1;
    }
    // The descriptor is the lock: it has to stay open for as long as the rain runs. The early
    // returns below leave it to the end of the process, which lets go of it too.
    const int lock = Wallpaper_TakeDisplay(key);
    if (lock < 0) {
        return 1;
    }
    if (TTF_Init() != 0) {
        fprintf(stderr, "Unable to initialize TTF: %s\n", TTF_GetError());
        return 1;
    }
    const char *wayland = getenv("WAYLAND_DISPLAY");
    // This is the same test Wallpaper_DisplayKey makes, an empty value counting as unset. The two
    // must agree, or the lock would be for one display and the rain on another.
    const int status =
        wayland && *wayland ? Wallpaper_RunWayland(options) : Wallpaper_RunX11(options);
    TTF_Quit();
    SDL_Quit();
    // Let go last, so that a wallpaper waiting in Wallpaper_TakeDisplay starts once this one has
    // finished with the display.
    close(lock);
    return status;
}

int main(int argc, char **argv)
{
    WallpaperOptions options;
    if (Wallpaper_ReadOptions(argc, argv, &options) != 0) {
        return 2;
    }
    // Help, version and the autostart entry are dealt with here and work without a display.
    // Stopping and running both need the display's key and go on to Run.
    switch (options.action) {
    case WALLPAPER_HELP:
        fputs(Wallpaper_Help(), stdout);
        return 0;
    case WALLPAPER_VERSION:
        printf("tevrin-wallpaper " TEVRIN_VERSION "\n");
        return 0;
    case WALLPAPER_AUTOSTART:
    case WALLPAPER_NO_AUTOSTART:
        return Autostart(&options, argv[0]);
    case WALLPAPER_STOP:
    case WALLPAPER_RUN:
        break;
    }
    return Run(&options);
}

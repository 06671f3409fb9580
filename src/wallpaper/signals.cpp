// SPDX-License-Identifier: Zlib
// SIGTERM, SIGINT and SIGHUP end the wallpaper: each writes a byte into a
// pipe whose other end the backend's wait watches beside its display.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "wallpaper/wallpaper.h"

static int stop_pipe[2] = {-1, -1};
static volatile sig_atomic_t stopping;

static void NoteStop(int)
{
    const int saved = errno;
    stopping = 1;
    const char byte = 1;
    // A full pipe already says so.
    if (write(stop_pipe[1], &byte, 1) < 0) {
        (void)0;
    }
    errno = saved;
}

int Wallpaper_CatchSignals(void)
{
    if (stop_pipe[0] < 0 && pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    static const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int sig : kSignals) {
        if (sigaction(sig, &action, NULL) != 0) {
            return -1;
        }
    }
    return 0;
}

int Wallpaper_StopFd(void)
{
    return stop_pipe[0];
}

int Wallpaper_Stopping(void)
{
    return stopping;
}

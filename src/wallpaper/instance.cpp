// SPDX-License-Identifier: Zlib
#include "wallpaper/instance.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

int Wallpaper_DisplayKey(char *out, unsigned long size)
{
    const char *wayland = getenv("WAYLAND_DISPLAY");
    const char *x11 = getenv("DISPLAY");
    int n;
    if (wayland && *wayland) {
        n = snprintf(out, size, "wayland-%s", wayland);
    } else if (x11 && *x11) {
        // ":0" and ":0.0" are the same display's.
        const char *colon = strrchr(x11, ':');
        const char *dot = colon ? strchr(colon, '.') : NULL;
        n = snprintf(out, size, "x11-%.*s", dot ? (int)(dot - x11) : (int)strlen(x11), x11);
    } else {
        return 0;
    }
    if (n <= 0 || (unsigned long)n >= size) {
        return 0;
    }
    for (char *c = out; *c; c++) {
        if (*c == '/') {
            *c = '_';
        }
    }
    return 1;
}

// The lock's file: in XDG_RUNTIME_DIR, which is the user's alone, else in
// /tmp under the user's id.
static int OpenLock(const char *key)
{
    char path[4096];
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        snprintf(path, sizeof path, "%s/tevrin-wallpaper-%s.lock", runtime, key);
    } else {
        snprintf(path, sizeof path, "/tmp/tevrin-wallpaper-%ld-%s.lock", (long)getuid(), key);
    }
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        fprintf(stderr, "Could not open %s: %s\n", path, strerror(errno));
    }
    return fd;
}

static pid_t Holder(int fd)
{
    char text[32] = {0};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    const long pid = n > 0 ? strtol(text, NULL, 10) : 0;
    return pid > 0 ? (pid_t)pid : 0;
}

// Asks whoever holds the lock to end until it is ours: a wallpaper started
// meanwhile holds it next and is asked too. 0 once ours, -1 when it does
// not come within a while, as from a holder that does not end.
static int EndHolders(int fd)
{
    pid_t asked = 0;
    for (int waited = 0; waited < 1000; waited++) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        const pid_t holder = Holder(fd);
        if (holder > 0 && holder != asked && kill(holder, SIGTERM) == 0) {
            asked = holder;
        }
        const struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    return -1;
}

int Wallpaper_TakeDisplay(const char *key)
{
    const int fd = OpenLock(key);
    if (fd < 0) {
        return -1;
    }
    if (EndHolders(fd) != 0) {
        fprintf(stderr, "The tevrin-wallpaper running on this display (process %ld) did not end\n",
                (long)Holder(fd));
        close(fd);
        return -1;
    }
    char text[32];
    const int n = snprintf(text, sizeof text, "%ld\n", (long)getpid());
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text, (size_t)n, 0) != n) {
        fprintf(stderr, "Could not write the lock: %s\n", strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

int Wallpaper_StopDisplay(const char *key)
{
    const int fd = OpenLock(key);
    if (fd < 0) {
        return 1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fprintf(stderr, "No tevrin-wallpaper runs on this display\n");
        close(fd);
        return 1;
    }
    const int ended = EndHolders(fd);
    if (ended != 0) {
        fprintf(stderr, "The tevrin-wallpaper running on this display (process %ld) did not end\n",
                (long)Holder(fd));
    }
    // The file stays: removing it could part a later wallpaper's lock from
    // the name the next one opens.
    close(fd);
    return ended == 0 ? 0 : 1;
}

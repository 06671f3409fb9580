// SPDX-License-Identifier: Zlib
// The terminal on POSIX: termios for the keys, signals caught into flags
// that only pselect lets in.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include "term/platform.h"

// The signals the program answers: those that end it, then suspend,
// continue and resize.
static const int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
enum { CAUGHT = sizeof kCaught / sizeof kCaught[0] };

static volatile sig_atomic_t caught_end, caught_stop, caught_cont, caught_winch;

struct TermPlatform {
    int keys;  // the terminal's input, or -1 when standard input is no terminal
    struct termios saved;
    int modes_set;
    sigset_t old_mask;  // the mask before; pselect waits with it
    struct sigaction old_actions[CAUGHT];
    int ending_signal;
};

static void OnSignal(int signal_number)
{
    switch (signal_number) {
    case SIGTSTP:
        caught_stop = 1;
        break;
    case SIGCONT:
        caught_cont = 1;
        break;
    case SIGWINCH:
        caught_winch = 1;
        break;
    default:
        caught_end = signal_number;
        break;
    }
}

int TermPlatform_IsTerminal(void)
{
    return isatty(STDOUT_FILENO);
}

// Keys unechoed and one at a time; Ctrl-C and Ctrl-Z still signal.
static int SetModes(TermPlatform *platform)
{
    if (platform->keys < 0) {
        return 1;
    }
    struct termios modes = platform->saved;
    modes.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return tcsetattr(platform->keys, TCSADRAIN, &modes) == 0;
}

static void RestoreModes(TermPlatform *platform)
{
    if (platform->keys >= 0) {
        tcsetattr(platform->keys, TCSADRAIN, &platform->saved);
    }
}

TermPlatform *TermPlatform_Create(void)
{
    TermPlatform *platform = (TermPlatform *)calloc(1, sizeof *platform);
    if (!platform) {
        fprintf(stderr, "tevrin-term: out of memory\n");
        return NULL;
    }
    platform->keys = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
    if (platform->keys >= 0 && tcgetattr(platform->keys, &platform->saved) != 0) {
        platform->keys = -1;
    }
    // Blocked but while waiting, so a flag never changes mid-frame.
    sigset_t caught;
    sigemptyset(&caught);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < CAUGHT; i++) {
        sigaddset(&caught, kCaught[i]);
    }
    sigprocmask(SIG_BLOCK, &caught, &platform->old_mask);
    for (int i = 0; i < CAUGHT; i++) {
        sigaction(kCaught[i], &action, &platform->old_actions[i]);
    }
    if (!SetModes(platform)) {
        fprintf(stderr, "tevrin-term: the terminal's modes cannot be set: %s\n", strerror(errno));
        TermPlatform_Destroy(platform);
        return NULL;
    }
    platform->modes_set = 1;
    return platform;
}

void TermPlatform_Destroy(TermPlatform *platform)
{
    if (!platform) {
        return;
    }
    if (platform->modes_set) {
        RestoreModes(platform);
    }
    const int ending = platform->ending_signal;
    for (int i = 0; i < CAUGHT; i++) {
        sigaction(kCaught[i], &platform->old_actions[i], NULL);
    }
    sigprocmask(SIG_SETMASK, &platform->old_mask, NULL);
    free(platform);
    if (ending) {
        // Whoever started the program learns how it ended.
        signal(ending, SIG_DFL);
        raise(ending);
    }
}

int TermPlatform_Size(TermPlatform *platform, int *cols, int *rows)
{
    (void)platform;
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    *cols = size.ws_col;
    *rows = size.ws_row;
    return 1;
}

int TermPlatform_Write(TermPlatform *platform, const char *bytes, size_t length)
{
    (void)platform;
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0 && errno != EINTR && errno != EAGAIN) {
            return 0;
        }
        if (written > 0) {
            bytes += written;
            length -= (size_t)written;
        }
    }
    return 1;
}

// q, Q, or Escape on its own: an escape that starts a longer sequence is some
// other key.
static int ReadKeys(TermPlatform *platform)
{
    char keys[64];
    const ssize_t count = read(platform->keys, keys, sizeof keys);
    for (ssize_t i = 0; i < count; i++) {
        if (keys[i] == 'q' || keys[i] == 'Q' ||
            (keys[i] == '\x1b' && (i + 1 == count || keys[i + 1] == '\x1b'))) {
            return 1;
        }
        if (keys[i] == '\x1b') {
            i++;
        }
    }
    return 0;
}

int TermPlatform_Wait(TermPlatform *platform, int ms)
{
    fd_set readable;
    FD_ZERO(&readable);
    if (platform->keys >= 0) {
        FD_SET(platform->keys, &readable);
    }
    struct timespec timeout = {ms / 1000, (long)(ms % 1000) * 1000000L};
    const int ready = pselect(platform->keys + 1, &readable, NULL, NULL, ms < 0 ? NULL : &timeout,
                              &platform->old_mask);
    int events = 0;
    if (ready > 0 && platform->keys >= 0 && FD_ISSET(platform->keys, &readable) &&
        ReadKeys(platform)) {
        events |= TERM_EVENT_QUIT;
    }
    if (caught_cont) {
        // Whoever had the terminal while the program was stopped may have
        // changed its modes.
        SetModes(platform);
    }
    if (caught_end) {
        platform->ending_signal = caught_end;
        events |= TERM_EVENT_QUIT;
    }
    events |= (caught_stop ? TERM_EVENT_SUSPEND : 0) | (caught_cont ? TERM_EVENT_REDRAW : 0) |
              (caught_winch ? TERM_EVENT_RESIZE : 0);
    caught_end = caught_stop = caught_cont = caught_winch = 0;
    return events;
}

void TermPlatform_Suspend(TermPlatform *platform)
{
    RestoreModes(platform);
    // Stops here, as Ctrl-Z would without the handler, until continued.
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, NULL);
    sigprocmask(SIG_BLOCK, &stop, NULL);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, NULL);
    SetModes(platform);
}

uint64_t TermPlatform_Counter(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

uint64_t TermPlatform_Frequency(void)
{
    return 1000000000u;
}

int TermPlatform_CharWidth(uint32_t code)
{
    // The C library's widths in its UTF-8 locale, whatever the user's is.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (!utf8) {
        return -1;
    }
    const locale_t before = uselocale(utf8);
    const int width = wcwidth((wchar_t)code);
    uselocale(before);
    return width;
}

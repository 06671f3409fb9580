// SPDX-License-Identifier: Zlib
// The terminal on POSIX: termios for the keys, signals caught into flags
// that only pselect lets in, and the terminal opened a second time for
// writes that never wait, leaving standard output as the shell has it.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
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

#include "term/grid.h"
#include "term/platform.h"

// The signals the program answers: those that end it, then suspend,
// continue and resize.
static const int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
enum { CAUGHT = sizeof kCaught / sizeof kCaught[0] };

static volatile sig_atomic_t caught_end, caught_stop, caught_cont, caught_winch;

struct TermPlatform {
    int keys;     // the terminal's input, or -1 when standard input is no terminal
    int out;      // the terminal's output
    int out_own;  // whether `out` was opened here
    struct termios saved;
    int modes_set;
    sigset_t old_mask;  // the mask before; pselect waits with it
    struct sigaction old_actions[CAUGHT];
    int ending_signal;
    long answers;
    // The start of an escape sequence that a read cut off.
    char held[32];
    size_t held_count;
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
    // Standard output's open file is the shell's too, which would not take
    // kindly to finding it left not to wait: a file of its own is.
    const char *name = ttyname(STDOUT_FILENO);
    platform->out = name ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    platform->out_own = platform->out >= 0;
    if (!platform->out_own) {
        platform->out = STDOUT_FILENO;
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
    if (platform->out_own) {
        close(platform->out);
    }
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
    while (length > 0) {
        const long written = TermPlatform_WriteSome(platform, bytes, length);
        if (written < 0) {
            return 0;
        }
        if (written == 0) {
            pollfd writable = {platform->out, POLLOUT, 0};
            poll(&writable, 1, -1);
        }
        bytes += written;
        length -= (size_t)written;
    }
    return 1;
}

long TermPlatform_WriteSome(TermPlatform *platform, const char *bytes, size_t length)
{
    const ssize_t written = write(platform->out, bytes, length);
    if (written < 0) {
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
    return (long)written;
}

const char *TermPlatform_Ask(TermPlatform *platform)
{
    return platform->keys >= 0 ? TERM_ASK : "";
}

long TermPlatform_Answers(TermPlatform *platform)
{
    return platform->answers;
}

int TermPlatform_Mouse(TermPlatform *platform, int on)
{
    const char *codes = on ? TERM_MOUSE_ON : TERM_MOUSE_OFF;
    return TermPlatform_Write(platform, codes, strlen(codes));
}

// The events in `count` bytes of input: q, Q or Escape on its own quit,
// space and p pause, and every key or mouse report is input; an escape that
// starts a longer sequence is one key, the mouse or an answer. A sequence
// that the bytes cut off is held for the next read.
static int ReadInput(TermPlatform *platform, const char *bytes, size_t count)
{
    int events = 0;
    for (size_t i = 0; i < count; i++) {
        const char c = bytes[i];
        if (c != '\x1b') {
            events |= TERM_EVENT_INPUT | (c == 'q' || c == 'Q' ? TERM_EVENT_QUIT : 0) |
                      (c == ' ' || c == 'p' ? TERM_EVENT_PAUSE : 0);
            continue;
        }
        if (i + 1 == count || bytes[i + 1] == '\x1b') {
            events |= TERM_EVENT_INPUT | TERM_EVENT_QUIT;
            continue;
        }
        // CSI: parameters and intermediates, then a final byte; SS3: one
        // byte; else a key with Alt.
        size_t end = i + 2;
        if (bytes[i + 1] == '[') {
            while (end < count && bytes[end] >= 0x20 && bytes[end] <= 0x3F) {
                end++;
            }
        }
        if ((bytes[i + 1] == '[' || bytes[i + 1] == 'O') && end >= count) {
            const size_t left = count - i;
            if (left <= sizeof platform->held) {
                memmove(platform->held, bytes + i, left);
                platform->held_count = left;
            }
            break;
        }
        if (bytes[i + 1] != '[' && bytes[i + 1] != 'O') {
            end = i + 1;
        }
        const size_t length = end - i + 1;
        if (length == strlen(TERM_ANSWER) && memcmp(bytes + i, TERM_ANSWER, length) == 0) {
            platform->answers++;
            events |= TERM_EVENT_ANSWERED;
        } else {
            events |= TERM_EVENT_INPUT;
        }
        i = end;
    }
    return events;
}

static int ReadKeys(TermPlatform *platform)
{
    char bytes[256];
    const size_t held = platform->held_count;
    memcpy(bytes, platform->held, held);
    platform->held_count = 0;
    const ssize_t count = read(platform->keys, bytes + held, sizeof bytes - held);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal hung up. Its input now reads as ready for ever, and a
        // wait that is never empty takes no signal: end as the hang-up's
        // SIGHUP would, rather than spin, paused, on a terminal long gone.
        if (!platform->ending_signal) {
            platform->ending_signal = SIGHUP;
        }
        return TERM_EVENT_QUIT;
    }
    return count > 0 ? ReadInput(platform, bytes, held + (size_t)count) : 0;
}

int TermPlatform_Wait(TermPlatform *platform, int ms, int writing)
{
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    if (platform->keys >= 0) {
        FD_SET(platform->keys, &readable);
    }
    if (writing) {
        FD_SET(platform->out, &writable);
    }
    struct timespec timeout = {ms / 1000, (long)(ms % 1000) * 1000000L};
    const int highest = platform->keys > platform->out ? platform->keys : platform->out;
    const int ready = pselect(highest + 1, &readable, &writable, NULL, ms < 0 ? NULL : &timeout,
                              &platform->old_mask);
    int events = 0;
    if (ready > 0 && platform->keys >= 0 && FD_ISSET(platform->keys, &readable)) {
        events |= ReadKeys(platform);
    }
    if (ready > 0 && writing && FD_ISSET(platform->out, &writable)) {
        events |= TERM_EVENT_WRITABLE;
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

void TermPlatform_DropInput(TermPlatform *platform, long answers, int quiet)
{
    if (platform->keys < 0) {
        return;
    }
    // A moment: the answers of a terminal that is still reading a frame are
    // not worth a wait a user notices.
    enum { MOMENT_MS = 100, QUIET_MS = 50 };
    const uint64_t start = TermPlatform_Counter();
    uint64_t heard = start;
    for (;;) {
        const uint64_t now = TermPlatform_Counter();
        const int waited = (int)((now - start) / 1000000u);
        const int silent = (int)((now - heard) / 1000000u);
        const int waiting = platform->answers < answers || (quiet && silent < QUIET_MS);
        if (!waiting || waited >= MOMENT_MS) {
            break;
        }
        pollfd readable = {platform->keys, POLLIN, 0};
        if (poll(&readable, 1, QUIET_MS) > 0) {
            ReadKeys(platform);
            heard = TermPlatform_Counter();
        }
    }
    platform->held_count = 0;
    tcflush(platform->keys, TCIFLUSH);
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

int TermPlatform_ShowsTrueColor(void)
{
    // What a terminal shows, its environment says.
    return 0;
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

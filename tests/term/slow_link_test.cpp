// SPDX-License-Identifier: Zlib
// tevrin-term through a terminal slower than its rain: a pseudo-terminal
// whose reader takes a fixed number of bytes a second, with a terminal
// emulator of its own behind it that answers the program's status requests
// when it reaches them. What it checks holds however loaded the machine is:
// at every answer nothing of a next frame had been written (one frame on its
// way at most), every frame is the whole field of a tick, the ticks only go
// forward, the program's memory stays as it was, and q ends it with status
// 0 and the terminal given back. The times (ticks a second by the frames,
// how old a frame is when the terminal can take it, how long q takes) are
// printed and held to bounds far wider than any scheduling delay but
// narrower than a frame queue would give.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "term/grid.h"
#include "term/term.h"

using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The program's resident memory in KB, from /proc.
static long ResidentKb(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *file = fopen(path, "r");
    long kb = -1;
    char line[256];
    while (file && fgets(line, sizeof line, file)) {
        if (strncmp(line, "VmRSS:", 6) == 0) {
            kb = atol(line + 6);
        }
    }
    if (file) {
        fclose(file);
    }
    return kb;
}

// The field, tick after tick, to find the one the screen shows.
struct Model {
    RainSettings settings;
    TermOptions options;
    Rain *rain;
    TermGrid *grid;
    int tick = 0;
    Model(int cols, int rows, std::vector<std::string> arguments)
    {
        std::vector<char *> argv = {(char *)"tevrin-term"};
        for (std::string &a : arguments) {
            argv.push_back(&a[0]);
        }
        argv.push_back(nullptr);
        options = {};
        EXPECT_EQ(Term_ReadOptions((int)argv.size() - 1, argv.data(), &settings, &options), -1);
        rain = TermRain_Create(cols, rows, &settings);
        grid = TermGrid_Create(cols, rows, options.mode);
        TermGrid_Fill(grid, rain);
    }
    ~Model()
    {
        TermGrid_Destroy(grid);
        TermRain_Destroy(rain);
    }
    void Next()
    {
        Rain_Tick(rain);
        TermGrid_Fill(grid, rain);
        tick++;
    }
};

// Whether the emulator's screen is the grid, in 24-bit colour.
static bool Shows(VTermScreen *screen, const TermGrid *grid)
{
    for (int row = 0; row < grid->rows; row++) {
        for (int col = 0; col < grid->cols; col++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
            const TermCell &want = grid->cells[row * grid->cols + col];
            const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
            if (want.code == 0 ? shown != ' ' : shown != want.code) {
                return false;
            }
            if (want.code != 0 && (!VTERM_COLOR_IS_RGB(&cell.fg) ||
                                   (uint32_t)(cell.fg.rgb.red << 16 | cell.fg.rgb.green << 8 |
                                              cell.fg.rgb.blue) != want.pen)) {
                return false;
            }
        }
    }
    return true;
}

struct LinkFigures {
    int frames = 0;     // frames the terminal got, each the field of a tick
    int unmatched = 0;  // frames that were no tick's field
    int queued = 0;     // answers given with more already written
    int backwards = 0;  // frames of a tick before the frame before's
    double ticks_a_second = 0;
    int oldest = 0;  // ticks the field had gone on by when its frame was made
    double quit_seconds = -1;
    long memory_first = -1, memory_last = -1;
    int status = -1;
    bool left = false;  // the terminal given back at the end
};

// Runs the program on a pseudo-terminal of cols x rows read at `rate` bytes
// a second for `seconds`, then sends q.
static LinkFigures RunSlowly(int rate, int cols, int rows, double seconds,
                             const std::vector<std::string> &arguments)
{
    LinkFigures figures;
    Model model(cols, rows, arguments);
    winsize size = {(unsigned short)rows, (unsigned short)cols, 0, 0};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        std::vector<char *> argv = {(char *)"tevrin-term"};
        for (const std::string &a : arguments) {
            argv.push_back((char *)a.c_str());
        }
        argv.push_back(nullptr);
        const char *path = getenv("TEVRIN_TERM_EXE");
        execv(path ? path : TEVRIN_TERM_EXE, argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return figures;
    }
    VTerm *vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    // Whether the rain's screen and the hidden cursor are on.
    static const VTermScreenCallbacks kCallbacks = {
        nullptr,
        nullptr,
        nullptr,
        [](VTermProp prop, VTermValue *value, void *user) {
            int *modes = (int *)user;
            if (prop == VTERM_PROP_ALTSCREEN) {
                modes[0] = value->boolean;
            } else if (prop == VTERM_PROP_CURSORVISIBLE) {
                modes[1] = value->boolean;
            }
            return 1;
        },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    int modes[2] = {0, 1};
    vterm_screen_set_callbacks(screen, &kCallbacks, modes);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    // The emulator's own answers are the test's to give.
    vterm_output_set_callback(
        vt, [](const char *, size_t, void *) {}, nullptr);

    const std::string ask = TERM_ASK;
    std::string stream;  // read, not yet given to the emulator
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start, quit_at{}, first_answer{}, first_frame{}, last_frame{};
    double allowance = 0;
    int first_tick = -1, last_tick = -1, answered_tick = -1;
    bool quit = false, ended = false, left = false;
    while (!ended) {
        const Clock::time_point now = Clock::now();
        if (!quit && Seconds(start, now) >= seconds) {
            figures.memory_last = ResidentKb(pid);
            quit = true;
            quit_at = now;
            if (write(master, "q", 1) != 1) {
                break;
            }
        }
        if (figures.memory_first < 0 && Seconds(start, now) >= 1.0) {
            figures.memory_first = ResidentKb(pid);
        }
        // The reader's pace: the bytes the rate allows since the last read.
        allowance = std::min(allowance + rate * Seconds(last, now), rate / 20.0);
        last = now;
        const size_t take = (size_t)allowance;
        if (take > 0) {
            pollfd readable = {master, POLLIN, 0};
            if (poll(&readable, 1, 0) > 0) {
                char chunk[4096];
                const ssize_t n = read(master, chunk, std::min(take, sizeof chunk));
                if (n <= 0) {
                    ended = true;  // the program closed the terminal
                } else {
                    stream.append(chunk, (size_t)n);
                    allowance -= (double)n;
                }
            }
        }
        // Each ask ends a frame: the screen then is the frame.
        for (size_t at; (at = stream.find(ask)) != std::string::npos;) {
            const size_t end = at + ask.size();
            vterm_input_write(vt, stream.data(), end);
            vterm_screen_flush_damage(screen);
            stream.erase(0, end);
            if (quit) {
                continue;
            }
            pollfd readable = {master, POLLIN, 0};
            figures.queued += !stream.empty() || poll(&readable, 1, 0) > 0;
            const Clock::time_point asked = Clock::now();
            if (first_answer == Clock::time_point{}) {
                first_answer = asked;  // the first ask comes before any frame
            } else {
                const int before = model.tick;
                int limit = model.tick + 2000;
                while (model.tick < limit && !Shows(screen, model.grid)) {
                    model.Next();
                }
                if (model.tick >= limit) {
                    figures.unmatched++;
                    // Start again from the tick before, not from nowhere.
                    Model *fresh = new Model(cols, rows, arguments);
                    while (fresh->tick < before) {
                        fresh->Next();
                    }
                    std::swap(model.rain, fresh->rain);
                    std::swap(model.grid, fresh->grid);
                    std::swap(model.tick, fresh->tick);
                    delete fresh;
                } else {
                    figures.frames++;
                    if (answered_tick >= 0) {
                        figures.oldest = std::max(figures.oldest, answered_tick - model.tick);
                    }
                    figures.backwards += model.tick < last_tick;
                    if (first_tick < 0) {
                        first_tick = model.tick;
                        first_frame = asked;
                    }
                    last_tick = model.tick;
                    last_frame = asked;
                }
            }
            if (write(master, TERM_ANSWER, strlen(TERM_ANSWER)) < 0) {
                ended = true;
            }
            // The tick the program stands at as it hears the answer, by the
            // time since the first (its clock started a little before): the
            // next frame is of that tick or a later one.
            answered_tick = (int)(Seconds(first_answer, asked) * 30);
        }
        // The last bytes may begin an ask, until the end.
        const size_t keep = quit ? 0 : ask.size();
        if (stream.size() > keep) {
            const size_t feed = stream.size() - keep;
            vterm_input_write(vt, stream.data(), feed);
            stream.erase(0, feed);
        }
        if (quit) {
            // Ended, for whoever looks at the terminal, when it is back on
            // its main screen.
            if (!left && modes[0] == 0) {
                left = true;
                figures.quit_seconds = Seconds(quit_at, Clock::now());
            }
            int status = 0;
            if (figures.status < 0 && waitpid(pid, &status, WNOHANG) == pid) {
                figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Seconds(quit_at, Clock::now()) > 30) {
                break;
            }
            allowance = 1e6;  // the end is read at once
        }
        usleep(2000);
    }
    vterm_input_write(vt, stream.data(), stream.size());
    if (figures.status < 0) {
        // Closed its terminal and ending, or stuck.
        if (!ended) {
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The main screen and the cursor back.
    figures.left = modes[0] == 0 && modes[1] == 1;
    if (figures.frames > 1) {
        figures.ticks_a_second = (last_tick - first_tick) / Seconds(first_frame, last_frame);
    }
    vterm_free(vt);
    close(master);
    return figures;
}

// At 9,600 and 2,400 bytes a second, a pane of 32 x 10 in 24-bit colour,
// which wants some 20,000 a second: most ticks find the terminal still
// reading.
TEST(TermSlowLink, OneFrameOnItsWayTheFieldAsItStands)
{
    const char *stretch = getenv("TEVRIN_TIME_SCALE");
    const int scale = stretch && atoi(stretch) > 0 ? atoi(stretch) : 1;
    for (const int rate : {9600, 2400}) {
        const LinkFigures f =
            RunSlowly(rate, 32, 10, 6.0, {"--colormode", "truecolor", "--seed", "21"});
        printf("%d bytes/s: %d frames, %.1f ticks a second by them, a frame at most %d ticks "
               "behind the field, q in %.3f s, memory %ld KB then %ld KB\n",
               rate, f.frames, f.ticks_a_second, f.oldest, f.quit_seconds, f.memory_first,
               f.memory_last);
        EXPECT_EQ(f.queued, 0) << rate << ": answers with a frame already behind the ask";
        EXPECT_EQ(f.unmatched, 0) << rate << ": frames of no tick";
        EXPECT_EQ(f.backwards, 0) << rate;
        EXPECT_GE(f.frames, 4) << rate;
        EXPECT_EQ(f.status, 0) << rate;
        EXPECT_TRUE(f.left) << rate << ": the rain's screen left showing";
        EXPECT_LE(f.memory_last, f.memory_first + 256) << rate;
        // Wide bounds, wider on slow builds: a queue of frames in the
        // terminal's buffer (17 KB on Linux) would put the frames seconds
        // behind and q behind them.
        EXPECT_GT(f.ticks_a_second, 20.0) << rate;
        EXPECT_LT(f.ticks_a_second, 40.0) << rate;
        EXPECT_LE(f.oldest, 15 * scale) << rate;
        EXPECT_GE(f.quit_seconds, 0.0) << rate;
        EXPECT_LT(f.quit_seconds, 1.0 * scale) << rate;
    }
}

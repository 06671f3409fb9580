// SPDX-License-Identifier: Zlib
// tevrin-term in tmux panes: what a pane shows, read back with capture-pane,
// must be the field at some tick, cell for cell; whatever ends the program
// must leave the pane as it was. A pseudo-terminal of its own shows what it
// does at no size.
#include <ctype.h>
#include <gtest/gtest.h>
#include <math.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "term/grid.h"
#include "term/term.h"

static std::string Program()
{
    const char *path = getenv("TEVRIN_TERM_EXE");
    return path ? path : TEVRIN_TERM_EXE;
}

// What a command prints on standard output, and its exit status.
static std::string Output(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.append(chunk, n);
    }
    const int ended = pclose(pipe);
    if (status) {
        *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    }
    return out;
}

static std::string Quote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

static void Pause(int ms)
{
    usleep((useconds_t)ms * 1000);
}

// A tmux server of its own, in a UTF-8 locale, with one detached session
// whose pane stays when its program ends.
class Tmux
{
  public:
    Tmux()
    {
        static int count;
        socket_ = "term-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++);
        config_ = "/tmp/" + socket_ + ".conf";
        FILE *file = fopen(config_.c_str(), "w");
        // No status line: the pane is the whole window.
        fputs("set -g remain-on-exit on\nset -g status off\n", file);
        fclose(file);
    }
    ~Tmux()
    {
        Run("kill-server 2>/dev/null");
        unlink(config_.c_str());
    }
    // Starts `command` (run by sh) in a pane of cols x rows.
    void Start(const std::string &command, int cols, int rows)
    {
        Run("-f " + config_ + " new-session -d -x " + std::to_string(cols) + " -y " +
            std::to_string(rows) + " -s m " + Quote(command));
    }
    std::string Run(const std::string &arguments)
    {
        // A client in another locale would get '_' for every character
        // beyond ASCII.
        return Output("LC_ALL=C.UTF-8 tmux -L " + socket_ + " " + arguments);
    }
    std::string Display(const std::string &format)
    {
        std::string out = Run("display -p -t m " + Quote(format));
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }
    std::string Capture()
    {
        return Run("capture-pane -p -e -N -t m");
    }

  private:
    std::string socket_;
    std::string config_;
};

// A colour as SGR codes set it: the terminal's default, a palette index, or
// red, green and blue.
enum : uint32_t { DEFAULT = 0, INDEX = 1u << 24, RGB = 2u << 24, UNSEEN = 4u << 24 };

static std::string Describe(uint32_t colour)
{
    char text[32];
    if (colour == DEFAULT) {
        return "default";
    }
    if (colour == UNSEEN) {
        return "unseen";
    }
    if (colour & INDEX) {
        snprintf(text, sizeof text, "index %u", colour & 0xFF);
    } else {
        snprintf(text, sizeof text, "#%06x", colour & 0xFFFFFF);
    }
    return text;
}

// A cell as the pane keeps it: the character and what colours it. The
// capture leaves out the erased cells at the end of a line: their ground is
// unseen.
struct PaneCell {
    uint32_t code = ' ';
    uint32_t fg = DEFAULT;
    uint32_t bg = UNSEEN;
    bool bold = false;
};

// Reads the SGR codes of capture-pane -e, which carry from cell to cell and
// line to line, into cells.
static std::vector<PaneCell> ParseCapture(const std::string &text, int cols, int rows)
{
    std::vector<PaneCell> cells((size_t)(cols * rows));
    PaneCell pen;
    pen.bg = DEFAULT;
    int row = 0, col = 0;
    for (size_t i = 0; i < text.size() && row < rows;) {
        if (text[i] == '\n') {
            row++, col = 0, i++;
            continue;
        }
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            const size_t end = text.find('m', i);
            std::vector<int> codes;
            std::string params = text.substr(i + 2, end - i - 2);
            for (size_t at = 0; at <= params.size();) {
                const size_t semi = params.find(';', at);
                const std::string one =
                    params.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
                codes.push_back(one.empty() ? 0 : atoi(one.c_str()));
                at = semi == std::string::npos ? params.size() + 1 : semi + 1;
            }
            for (size_t k = 0; k < codes.size(); k++) {
                const int c = codes[k];
                uint32_t *target =
                    c == 38 || (c >= 30 && c <= 39) || (c >= 90 && c <= 97) ? &pen.fg : &pen.bg;
                if (c == 0) {
                    pen = PaneCell();
                    pen.bg = DEFAULT;
                } else if (c == 1) {
                    pen.bold = true;
                } else if (c == 22) {
                    pen.bold = false;
                } else if (c == 39 || c == 49) {
                    *target = DEFAULT;
                } else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
                    *target = INDEX | (uint32_t)codes[k + 2];
                    k += 2;
                } else if ((c == 38 || c == 48) && k + 4 < codes.size() && codes[k + 1] == 2) {
                    *target =
                        RGB | (uint32_t)(codes[k + 2] << 16 | codes[k + 3] << 8 | codes[k + 4]);
                    k += 4;
                } else if ((c >= 30 && c <= 37) || (c >= 40 && c <= 47)) {
                    *target = INDEX | (uint32_t)(c % 10);
                } else if ((c >= 90 && c <= 97) || (c >= 100 && c <= 107)) {
                    *target = INDEX | (uint32_t)(c % 10 + 8);
                }
            }
            i = end + 1;
            continue;
        }
        uint32_t code = 0;
        const int length = RainUtf8_Decode(text.c_str() + i, &code);
        i += length > 0 ? (size_t)length : 1;
        if (col < cols) {
            PaneCell cell = pen;
            cell.code = code;
            cells[(size_t)(row * cols + col)] = cell;
        }
        col++;
    }
    return cells;
}

// The test's own picture of the field in a pane: each column's cell j on
// row floor(y / 19) + j, coloured as the window colours it, in the pane's
// terms.
static std::vector<PaneCell> Expected(const Rain *rain, int cols, int rows, TermColorMode mode,
                                      TermBackground background)
{
    static const uint32_t kGround[] = {RGB, INDEX | 16, INDEX, DEFAULT};
    std::vector<PaneCell> cells((size_t)(cols * rows));
    for (PaneCell &cell : cells) {
        cell.bg = background == TERM_BACKGROUND_TERMINAL ? DEFAULT : kGround[mode];
    }
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn &col = rain->columns[i];
        for (int j = 0; j < col.length && col.shown; j++) {
            const int row = (int)floor(col.y / 19.0) + j;
            if (row < 0 || row >= rows) {
                continue;
            }
            PaneCell &cell = cells[(size_t)(row * cols + i)];
            cell.code = rain->glyph_set[RainGlyph_Index(col.glyphs[(col.head + j) % RAIN_RING])];
            const int level = j * (255 / col.length);
            int rgb[3];
            for (int k = 0; k < 3; k++) {
                rgb[k] = j == col.length - 1 ? 255 : rain->color[k] * level / 255;
            }
            if (rgb[0] + rgb[1] + rgb[2] == 0) {
                cell.code = ' ';
            } else if (mode == TERM_COLOR_TRUE) {
                cell.fg = RGB | (uint32_t)(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
            } else if (mode == TERM_COLOR_256) {
                cell.fg = INDEX | (uint32_t)TermColor_Nearest256(rgb[0], rgb[1], rgb[2]);
            } else if (mode == TERM_COLOR_16) {
                const int basic =
                    TermColor_NearestBasic(rain->color[0], rain->color[1], rain->color[2]);
                cell.fg = INDEX | (uint32_t)(j == col.length - 1 ? 15
                                             : level >= 128      ? basic + 8
                                                                 : basic);
            } else {
                cell.bold = j == col.length - 1;
            }
        }
    }
    return cells;
}

// The first cell where the pane differs: "" when none does. A blank's
// colour shows nowhere, so only its ground counts, where the capture shows it.
static std::string Difference(const std::vector<PaneCell> &pane, const std::vector<PaneCell> &want,
                              int cols)
{
    for (size_t i = 0; i < want.size(); i++) {
        const PaneCell &p = pane[i], &w = want[i];
        const bool same = p.code == w.code && (p.bg == w.bg || p.bg == UNSEEN) &&
                          (w.code == ' ' || (p.fg == w.fg && p.bold == w.bold));
        if (!same) {
            return "row " + std::to_string(i / (size_t)cols) + " column " +
                   std::to_string(i % (size_t)cols) + ": U+" + std::to_string(p.code) + " " +
                   Describe(p.fg) + " on " + Describe(p.bg) + (p.bold ? " bold" : "") + ", not U+" +
                   std::to_string(w.code) + " " + Describe(w.fg) + " on " + Describe(w.bg) +
                   (w.bold ? " bold" : "");
        }
    }
    return "";
}

// The settings and colour mode the program reads from `arguments`, in an
// environment that asks for `environment`.
struct Reading {
    RainSettings settings;
    TermColorMode mode;
    TermBackground background;
    Reading(const std::vector<std::string> &arguments, TermColorMode environment)
    {
        std::vector<char *> argv = {(char *)"tevrin-term"};
        for (const std::string &a : arguments) {
            argv.push_back((char *)a.c_str());
        }
        argv.push_back(nullptr);
        TermOptions options = {};
        options.mode = environment;
        EXPECT_EQ(Term_ReadOptions((int)argv.size() - 1, argv.data(), &settings, &options), -1);
        mode = options.mode;
        background = options.background;
    }
};

using Clock = std::chrono::steady_clock;

static int LitCells(const std::vector<PaneCell> &cells)
{
    int lit = 0;
    for (const PaneCell &cell : cells) {
        lit += cell.code != ' ';
    }
    return lit;
}

// The first tick of the field, from its start up to `last`, whose picture
// the pane shows; -1 when none does, with `why` the difference at `last`.
static int FindTick(const Reading &reading, const std::vector<PaneCell> &pane, int cols, int rows,
                    int last, std::string *why)
{
    Rain *rain = TermRain_Create(cols, rows, &reading.settings);
    int found = -1;
    for (int tick = 0; tick <= last && found < 0; tick++, Rain_Tick(rain)) {
        const std::string difference =
            Difference(pane, Expected(rain, cols, rows, reading.mode, reading.background), cols);

        if (difference.empty()) {
            found = tick;
        } else if (tick == last) {
            *why = "at tick " + std::to_string(tick) + ", " + difference;
        }
    }
    TermRain_Destroy(rain);
    return found;
}

// The program, the one child of the pane's shell.
static pid_t ProgramPid(Tmux &tmux)
{
    const std::string shell = tmux.Display("#{pane_pid}");
    return (pid_t)atoi(Output("cat /proc/" + shell + "/task/" + shell + "/children").c_str());
}

// Captures what the pane shows once tmux has read all the program wrote.
// With `stop`, the program is stopped for it and then let go on (tmux would
// continue its pane's own process at once, so the program runs under a
// shell); without, as under a shell with job control, which would take the
// terminal back from a stopped program, the capture is taken between frames.
static std::string StillCapture(Tmux &tmux, long *writes = nullptr, bool stop = true)
{
    const pid_t pid = ProgramPid(tmux);
    if (pid <= 0) {
        return "";  // not started yet
    }
    if (stop) {
        kill(pid, SIGSTOP);
    }
    std::string capture = tmux.Capture();
    for (int i = 0; i < 50; i++) {
        Pause(20);
        const std::string again = tmux.Capture();
        if (again == capture) {
            break;
        }
        capture = again;
    }
    if (writes) {
        const std::string io = Output("cat /proc/" + std::to_string(pid) + "/io");
        *writes = atol(io.c_str() + io.find("syscw:") + 6);
    }
    if (stop) {
        kill(pid, SIGCONT);
    }
    return capture;
}

// Captures until the pane shows at least `lit` cells lit and a tick of the
// field, which started at `start`, for up to about twenty seconds. A stop
// can fall inside a long write, so a picture of no tick is taken again.
static int WaitForTick(Tmux &tmux, const Reading &reading, int cols, int rows,
                       Clock::time_point start, std::string *why, int lit = 20,
                       long *writes = nullptr, bool stop = true)
{
    *why = "fewer than " + std::to_string(lit) + " cells lit";
    for (int attempt = 0, misses = 0; attempt < 100 && misses < 5; attempt++) {
        const std::vector<PaneCell> pane =
            ParseCapture(StillCapture(tmux, writes, stop), cols, rows);
        // The program runs no more ticks than the time it ran allows.
        const auto ran =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (LitCells(pane) >= lit) {
            const int last = (int)(ran.count() * reading.settings.speed / 1000) + 2;
            const int tick = FindTick(reading, pane, cols, rows, last, why);
            if (tick >= 0) {
                return tick;
            }
            misses++;
        }
        Pause(200);
    }
    return -1;
}

static std::string Command(const std::vector<std::string> &arguments, const std::string &env = "")
{
    std::string command = "env -u NO_COLOR -u COLORTERM TERM=xterm " + env + " " + Program();
    for (const std::string &a : arguments) {
        command += " " + Quote(a);
    }
    return command + "; exit $?";
}

struct ShowCase {
    std::vector<std::string> arguments;
    int cols, rows;
};

// Each colour mode with settings of one's own, at two sizes.
TEST(TermPane, ShowsTheFieldCellForCellInEachMode)
{
    const ShowCase cases[] = {
        {{"--colormode", "truecolor", "--color", "#ffb000", "--charset", "katakana", "--seed", "5"},
         80,
         24},
        {{"--colormode", "256", "--density", "60", "--chars",
          std::string("\xef\xbd\xb1\xef\xbd\xb2") + "ab=1", "--seed", "9"},
         103,
         31},
        {{"--colormode=16", "--color", "amber", "--charset", "katakana", "--seed", "11"}, 80, 24},
        {{"--colormode", "mono", "--charset", "hex", "--seed", "2"}, 103, 31},
        {{"--colormode", "truecolor"}, 80, 24},  // unseeded
    };
    for (const ShowCase &c : cases) {
        std::vector<std::string> arguments = c.arguments;
        Tmux tmux;
        const Clock::time_point start = Clock::now();
        tmux.Start(Command(arguments), c.cols, c.rows);
        const Reading reading(arguments, TERM_COLOR_16);
        std::string why;
        const int first = WaitForTick(tmux, reading, c.cols, c.rows, start, &why);
        EXPECT_GE(first, 0) << arguments[1] << ": " << why;
        // And still, later, at a tick beyond.
        Pause(300);
        EXPECT_GT(WaitForTick(tmux, reading, c.cols, c.rows, start, &why), first)
            << arguments[1] << ": " << why;
        EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag}"), "1 0");
    }
}

struct EnvironmentCase {
    const char *env;
    TermColorMode mode;
};

// Without --colormode the environment chooses, as a terminal sets it.
TEST(TermPane, EnvironmentChoosesTheMode)
{
    const EnvironmentCase cases[] = {
        {"NO_COLOR=1 COLORTERM=truecolor", TERM_COLOR_MONO},
        {"COLORTERM=truecolor", TERM_COLOR_TRUE},
        {"TERM=xterm-direct", TERM_COLOR_TRUE},
        {"TERM=tmux-256color", TERM_COLOR_256},
        {"TERM=xterm", TERM_COLOR_16},
    };
    const std::vector<std::string> arguments = {"--color", "amber", "--seed", "4"};
    for (const EnvironmentCase &c : cases) {
        Tmux tmux;
        const Clock::time_point start = Clock::now();
        tmux.Start(Command(arguments, c.env), 60, 20);
        std::string why;
        EXPECT_GE(WaitForTick(tmux, Reading(arguments, c.mode), 60, 20, start, &why), 0)
            << c.env << ": " << why;
    }
}

// A resize starts the field afresh at the new size.
TEST(TermPane, ResizeStartsTheFieldAgain)
{
    const std::vector<std::string> arguments = {"--colormode", "256", "--seed", "8"};
    const Reading reading(arguments, TERM_COLOR_16);
    Tmux tmux;
    Clock::time_point start = Clock::now();
    tmux.Start(Command(arguments), 50, 15);
    std::string why;
    EXPECT_GE(WaitForTick(tmux, reading, 50, 15, start, &why), 0) << why;
    start = Clock::now();
    tmux.Run("resize-window -t m -x 90 -y 28");
    EXPECT_GE(WaitForTick(tmux, reading, 90, 28, start, &why), 0) << why;
}

struct EndCase {
    const char *keys;   // sent by tmux, or else
    int signal;         // sent to the program
    const char *after;  // what the shell says after it
};

// Waits, up to about ten seconds, for the pane to show `text`.
static std::string WaitForText(Tmux &tmux, const std::string &text)
{
    std::string screen;
    for (int i = 0; i < 200 && screen.find(text) == std::string::npos; i++) {
        Pause(50);
        screen = tmux.Run("capture-pane -p -t m");
    }
    return screen;
}

// However it ends, the pane is back on its main screen as it was, the cursor
// shown and the terminal's modes as before (the shell reads them after it).
// The shell ignores Ctrl-C itself and stays, so that the pane lives on.
TEST(TermPane, EndingLeavesTheTerminalAsItWas)
{
    const EndCase cases[] = {
        {"q", 0, "icanon echo status 0"},
        {"Q", 0, "icanon echo status 0"},
        {"Escape", 0, "icanon echo status 0"},
        {"C-c", 0, "icanon echo status 130"},
        {nullptr, SIGTERM, "icanon echo status 143"},
        {nullptr, SIGHUP, "icanon echo status 129"},
        {nullptr, SIGQUIT, "icanon echo status 131"},
    };
    for (const EndCase &c : cases) {
        const std::string what = c.keys ? c.keys : std::to_string(c.signal);
        Tmux tmux;
        std::string command = Command({"--colormode", "truecolor"});
        command = "trap '' INT; ulimit -c 0; echo before; " +
                  command.substr(0, command.rfind(';')) +
                  "; s=$?; stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo "
                  "-e -echo | tr '\\n' ' '; echo status $s; sleep 60";
        tmux.Start(command, 40, 10);
        for (int i = 0; i < 100 && tmux.Display("#{alternate_on}") != "1"; i++) {
            Pause(50);
        }
        ASSERT_EQ(tmux.Display("#{alternate_on} #{cursor_flag}"), "1 0") << what;
        Pause(300);
        if (c.keys) {
            tmux.Run(std::string("send-keys -t m ") + c.keys);
        } else {
            kill(ProgramPid(tmux), c.signal);
        }
        // The main screen as it was: the line before, nothing of the rain
        // (the shell may say a line of its own about a signal).
        const std::string screen = WaitForText(tmux, "status");
        EXPECT_EQ(screen.substr(0, 7), "before\n") << what << ":\n" << screen;
        EXPECT_NE(screen.find(std::string("\n") + c.after + "\n"), std::string::npos)
            << what << ":\n"
            << screen;
        EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag}"), "0 1") << what;
    }
}

// Ctrl-Z leaves the terminal to the shell as it was; fg draws the whole
// screen again at once, not only what the next tick changes: the terminal
// forgot it. At one tick a second, a look at once sees which it was.
TEST(TermPane, SuspendedAndContinuedItDrawsTheWholeScreen)
{
    const std::vector<std::string> arguments = {"--colormode", "256",    "--speed",
                                                "1",           "--seed", "6"};
    const Reading reading(arguments, TERM_COLOR_16);
    Tmux tmux;
    tmux.Start("exec bash --norc --noprofile -i", 60, 16);  // with job control
    const std::string command = Command(arguments);
    const Clock::time_point start = Clock::now();
    tmux.Run("send-keys -t m -l " + Quote(command.substr(0, command.rfind(';'))));
    tmux.Run("send-keys -t m Enter");
    std::string why;
    ASSERT_GE(WaitForTick(tmux, reading, 60, 16, start, &why, 20, nullptr, false), 0) << why;
    tmux.Run("send-keys -t m C-z");
    const std::string stopped = WaitForText(tmux, "Stopped");
    EXPECT_NE(stopped.find("Stopped"), std::string::npos) << stopped;
    EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag}"), "0 1");
    tmux.Run("send-keys -t m fg Enter");
    for (int i = 0; i < 500 && tmux.Display("#{alternate_on}") != "1"; i++) {
        Pause(10);
    }
    const std::vector<PaneCell> pane = ParseCapture(StillCapture(tmux, nullptr, false), 60, 16);
    const auto ran = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
    EXPECT_GE(LitCells(pane), 20);
    EXPECT_GE(FindTick(reading, pane, 60, 16, (int)ran.count() + 2, &why), 0) << why;
    EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag}"), "1 0");
    tmux.Run("send-keys -t m q");
    for (int i = 0; i < 100 && tmux.Display("#{alternate_on}") != "0"; i++) {
        Pause(50);
    }
    EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag}"), "0 1");
}

// Each frame is one write, and only a tick that changed a cell makes one.
TEST(TermPane, OneWriteAFrame)
{
    const std::vector<std::string> arguments = {"--colormode", "16", "--speed", "5", "--seed", "3"};
    const Reading reading(arguments, TERM_COLOR_16);
    Tmux tmux;
    const Clock::time_point start = Clock::now();
    tmux.Start(Command(arguments), 30, 8);
    // The program's writes so far, taken while it is stopped on a tick.
    auto writes = [&](int *tick) {
        std::string why;
        long count = 0;
        *tick = WaitForTick(tmux, reading, 30, 8, start, &why, 1, &count);
        return count;
    };
    int first = -1, last = -1;
    const long before = writes(&first);
    Pause(2000);
    const long after = writes(&last);
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first);
    // Ticks between that changed the grid.
    Rain *rain = TermRain_Create(30, 8, &reading.settings);
    TermGrid *grid = TermGrid_Create(30, 8, reading.mode),
             *previous = TermGrid_Create(30, 8, reading.mode);
    int changed = 0;
    for (int tick = 0; tick <= last; tick++, Rain_Tick(rain)) {
        TermGrid_Fill(grid, rain);
        changed +=
            tick > first && memcmp(grid->cells, previous->cells, 30 * 8 * sizeof(TermCell)) != 0;
        memcpy(previous->cells, grid->cells, 30 * 8 * sizeof(TermCell));
    }
    TermGrid_Destroy(grid);
    TermGrid_Destroy(previous);
    TermRain_Destroy(rain);
    // The first capture's stop makes the program draw the whole screen once
    // more when it goes on.
    EXPECT_GT(changed, 0);
    EXPECT_LE(after - before, changed + 1) << "ticks " << first << " to " << last;
}

// A bad option or standard output that is no terminal: one line, and the
// terminal untouched.
TEST(TermPane, RefusalsLeaveTheTerminalUntouched)
{
    Tmux tmux;
    tmux.Start("echo before; " + Program() + " --size 20; echo status $?; " + Program() +
                   " --colormode=8 | cat; " + Program() + " >/dev/null; echo status $?; sleep 60",
               100, 10);
    const std::string screen = WaitForText(tmux, "status 1");
    const std::string want =
        "before\n"
        "--size is not taken by tevrin-term: the terminal's font sets the characters' size\n"
        "status 2\n"
        "Bad value \"8\" for --colormode: use truecolor, 256, 16 or mono\n"
        "tevrin-term: standard output is not a terminal\n"
        "status 1\n";
    EXPECT_EQ(screen.substr(0, want.size()), want);
    // Not a colour, not another screen.
    EXPECT_EQ(tmux.Run("capture-pane -p -e -t m").find('\x1b'), std::string::npos);
    EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag}"), "0 1");
}

// What the program writes to `master` within `ms`, or until it closes.
static std::string ReadFor(int master, int ms)
{
    std::string out;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    for (Clock::time_point now; (now = Clock::now()) < until;) {
        pollfd fd = {master, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (poll(&fd, 1, (int)left) <= 0) {
            break;
        }
        char chunk[4096];
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) {
            break;  // the program ended and closed the terminal
        }
        out.append(chunk, (size_t)n);
    }
    return out;
}

// What is left of `bytes` without the control sequences: the characters drawn.
static std::string Drawn(const std::string &bytes)
{
    std::string drawn;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] != '\x1b') {
            drawn += bytes[i];
            continue;
        }
        // ESC [ parameters, and one final letter
        for (i += 2; i < bytes.size() && !isalpha((unsigned char)bytes[i]); i++) {
        }
    }
    return drawn;
}

// A terminal of no rows and no columns (a pseudo-terminal whose size was
// never set): nothing is drawn until it grows, and then the rain is.
TEST(TermPty, DrawsNothingUntilTheTerminalHoldsACell)
{
    winsize none = {};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &none);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        execl(Program().c_str(), "tevrin-term", "--colormode", "16", "--speed", "60", nullptr);
        _exit(127);
    }
    // The rain's screen, and a question to learn whether the terminal
    // answers (this one does not).
    const std::string before = ReadFor(master, 700);
    EXPECT_EQ(before, std::string(TERM_ENTER) + TERM_ASK);
    const winsize grown = {4, 12, 0, 0};
    ioctl(master, TIOCSWINSZ, &grown);  // the program's SIGWINCH
    const std::string after = ReadFor(master, 700);
    const std::string drawn = Drawn(after);
    EXPECT_NE(drawn.find_first_not_of(' '), std::string::npos) << "nothing drawn at 12 x 4";
    EXPECT_EQ(write(master, "q", 1), 1);
    const std::string last = ReadFor(master, 2000);
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_GE(last.size(), strlen(TERM_LEAVE));
    EXPECT_EQ(last.substr(last.size() - std::min(last.size(), strlen(TERM_LEAVE))), TERM_LEAVE);
    close(master);
}

// Over the terminal's own background, in each colour mode: every cell of
// the pane on the default background, the rain's cells as over black.
TEST(TermPane, OverTheTerminalsBackgroundCellForCellInEachMode)
{
    for (const char *mode : {"truecolor", "256", "16", "mono"}) {
        const std::vector<std::string> arguments = {"--background", "terminal", "--colormode",
                                                    mode,           "--seed",   "13"};
        const Reading reading(arguments, TERM_COLOR_16);
        ASSERT_EQ(reading.background, TERM_BACKGROUND_TERMINAL);
        Tmux tmux;
        const Clock::time_point start = Clock::now();
        tmux.Start(Command(arguments), 70, 20);
        std::string why;
        EXPECT_GE(WaitForTick(tmux, reading, 70, 20, start, &why, 40), 0) << mode << ": " << why;
        EXPECT_EQ(tmux.Capture().find("[48;"), std::string::npos) << mode;
    }
}

// Waits, up to about ten seconds, for the pane to show `text` `count` times.
static std::string WaitForCount(Tmux &tmux, const std::string &text, int count)
{
    std::string screen;
    for (int i = 0; i < 200; i++) {
        screen = tmux.Run("capture-pane -p -t m");
        int found = 0;
        for (size_t at = screen.find(text); at != std::string::npos;
             at = screen.find(text, at + 1)) {
            found++;
        }
        if (found >= count) {
            break;
        }
        Pause(50);
    }
    return screen;
}

// A key, a click, a mouse move and the wheel each end the screen saver with
// status 0 and the terminal as it was: main screen, cursor shown, no mouse
// report; what ended it is not left for the shell, which reads what is left
// after it. A signal leaves the terminal so too. One pane runs it once for
// each, waiting for a g between.
TEST(TermPane, ScreenSaverEndsAtAnyKeyOrMouseMove)
{
    const struct {
        const char *what;
        const char *hex;  // the bytes the terminal sends, or else SIGTERM
        const char *status;
    } cases[] = {
        {"the key x", "78", "0"},
        {"the space bar", "20", "0"},
        {"a click", "1b 5b 3c 30 3b 35 3b 34 4d 1b 5b 3c 30 3b 35 3b 34 6d", "0"},  // \e[<0;5;4M, m
        {"a mouse move", "1b 5b 3c 33 35 3b 39 3b 33 4d", "0"},                     // \e[<35;9;3M
        {"the wheel", "1b 5b 3c 36 34 3b 32 3b 32 4d", "0"},                        // \e[<64;2;2M
        {"SIGTERM", nullptr, "143"},
    };
    const int count = (int)(sizeof cases / sizeof cases[0]);
    std::string command = Command({"--screensaver", "--colormode", "256"});
    command = "echo before; for i in $(seq " + std::to_string(count) + "); do " +
              command.substr(0, command.rfind(';')) +
              "; echo status $?; IFS= read -r -t 1 -n 1 x; echo \"left [$x]\"; "
              "read -r -s -n 1 go; done; sleep 60";
    Tmux tmux;
    tmux.Start("bash --norc --noprofile -c " + Quote(command), 50, 16);
    for (int i = 0; i < count; i++) {
        const std::string what = cases[i].what;
        for (int k = 0; k < 100 && tmux.Display("#{alternate_on}") != "1"; k++) {
            Pause(50);
        }
        ASSERT_EQ(
            tmux.Display("#{alternate_on} #{cursor_flag} #{mouse_all_flag} #{mouse_sgr_flag}"),
            "1 0 1 1")
            << what;
        Pause(300);
        if (cases[i].hex) {
            tmux.Run(std::string("send-keys -t m -H ") + cases[i].hex);
        } else {
            kill(ProgramPid(tmux), SIGTERM);
        }
        const std::string screen = WaitForCount(tmux, "left [", i + 1);
        EXPECT_EQ(screen.substr(0, 7), "before\n") << what << ":\n" << screen;
        std::string want;
        // The shell may say a line of its own about a signal.
        for (int k = 0; k <= i && cases[k].hex; k++) {
            want += std::string("status ") + cases[k].status + "\nleft []\n";
        }
        EXPECT_EQ(screen.substr(7, want.size()), want) << what << ":\n" << screen;
        EXPECT_NE(screen.find(std::string("status ") + cases[i].status + "\nleft []\n"),
                  std::string::npos)
            << what << ":\n"
            << screen;
        EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0")
            << what;
        tmux.Run("send-keys -t m g");
    }
}

// Space or p pauses: nothing more is written and the field stands; again,
// it goes on from where it stood, the paused time not rained. A resize while
// paused draws the new size's first frame and stays.
TEST(TermPane, PauseStopsTheRainAndItGoesOnFromWhereItStood)
{
    const std::vector<std::string> arguments = {"--colormode", "truecolor", "--seed", "17"};
    const Reading reading(arguments, TERM_COLOR_16);
    Tmux tmux;
    const Clock::time_point start = Clock::now();
    tmux.Start(Command(arguments), 50, 14);
    std::string why;
    ASSERT_GE(WaitForTick(tmux, reading, 50, 14, start, &why, 20, nullptr, false), 0) << why;
    tmux.Run("send-keys -t m p");
    const Clock::time_point paused_at = Clock::now();
    Pause(300);
    long before = 0, after = 0;
    const std::string paused = StillCapture(tmux, &before, false);
    Pause(1500);
    const std::string still = StillCapture(tmux, &after, false);
    EXPECT_EQ(after, before) << "writes while paused";
    EXPECT_EQ(still, paused);
    const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    const int stood = FindTick(reading, ParseCapture(paused, 50, 14), 50, 14,
                               (int)(ran.count() * 30 / 1000), &why);
    ASSERT_GE(stood, 0) << why;

    // The rain's time, as the program counts it, leaves out the pause: with
    // the start moved on by it, a tick beyond the stood one within the time.
    tmux.Run("send-keys -t m Space");
    const Clock::time_point moved = start + (Clock::now() - paused_at);
    Pause(500);
    const int tick = WaitForTick(tmux, reading, 50, 14, moved, &why, 20, nullptr, false);
    EXPECT_GT(tick, stood) << why << " (the paused time fell as rain?)";

    // A new size while paused: its first frame, and no more.
    tmux.Run("send-keys -t m p");
    Pause(300);
    tmux.Run("resize-window -t m -x 60 -y 16");
    Pause(500);
    long resized = 0, resized_later = 0;
    const std::string blank = StillCapture(tmux, &resized, false);
    EXPECT_EQ(FindTick(reading, ParseCapture(blank, 60, 16), 60, 16, 0, &why), 0) << why;
    EXPECT_EQ(tmux.Display("#{alternate_on} #{window_width}"), "1 60");
    Pause(1000);
    StillCapture(tmux, &resized_later, false);
    EXPECT_EQ(resized_later, resized) << "writes while paused at the new size";
    tmux.Run("send-keys -t m q");
}

// tmux and GNU screen start it when the terminal has been idle, with the
// settings the manual gives: a client of a second tmux server, or screen,
// runs in a pane; after 2 s idle the pane shows the rain, and a key gives
// the session back, the key not passed to the session's shell (which would
// say "got" what it read).
TEST(TermPane, IdleStartsItAndAKeyGivesTheShellBack)
{
    const std::string name = "term-e2e-idle-" + std::to_string(getpid());
    const std::string config = "/tmp/" + name + ".conf";
    const std::string saver = "env -u NO_COLOR " + Program() + " --screensaver --colormode 256";
    // tmux takes the shell's command line as one word, screen as words.
    const std::string shell =
        "bash --norc --noprofile -c " + Quote("echo session-shell; IFS= read -r -n 1 x; "
                                              "echo \"got [$x]\"; sleep 600");
    const struct {
        const char *what;
        std::string settings, command, end;
    } cases[] = {
        {"tmux",
         "set -g status off\nset -g lock-after-time 2\nset -g lock-command '" + saver + "'\n",
         "tmux -L " + name + " -f " + config + " new-session -s i " + Quote(shell),
         "tmux -L " + name + " kill-server"},
        {"screen", "startup_message off\nidle 2 blanker\nblankerprg " + saver + "\n",
         "screen -c " + config + " -S " + name + " " + shell, "screen -S " + name + " -X quit"},
    };
    for (const auto &c : cases) {
        FILE *file = fopen(config.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs(c.settings.c_str(), file);
        fclose(file);
        Tmux tmux;
        tmux.Start(c.command, 60, 16);
        bool rained = false;
        for (int i = 0; i < 200 && !rained; i++) {
            Pause(50);
            rained = tmux.Capture().find("[38;5;") != std::string::npos;
        }
        EXPECT_TRUE(rained) << c.what << ": no rain in the idle terminal";
        Pause(300);
        tmux.Run("send-keys -t m x");
        std::string screen = WaitForText(tmux, "session-shell");
        EXPECT_NE(screen.find("session-shell"), std::string::npos) << c.what << ":\n" << screen;
        Pause(700);
        screen = tmux.Run("capture-pane -p -t m");
        EXPECT_EQ(screen.find("got ["), std::string::npos)
            << c.what << ": the key reached the shell:\n"
            << screen;
        EXPECT_EQ(tmux.Capture().find("[38;5;"), std::string::npos) << c.what << ": rain left";
        EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "0") << c.what;
        Output(c.end + " >/dev/null 2>&1");
    }
    unlink(config.c_str());
}

// Ctrl-Z gives the shell the terminal without the screen saver's mouse
// reports, and fg turns them on again with the rain.
TEST(TermPane, SuspendedTheScreenSaverLeavesTheMouseAlone)
{
    Tmux tmux;
    tmux.Start("exec bash --norc --noprofile -i", 60, 16);  // with job control
    const std::string command = Command({"--screensaver", "--colormode", "256"});
    tmux.Run("send-keys -t m -l " + Quote(command.substr(0, command.rfind(';'))));
    tmux.Run("send-keys -t m Enter");
    const std::string modes = "#{alternate_on} #{cursor_flag} #{mouse_all_flag} #{mouse_sgr_flag}";
    for (int i = 0; i < 100 && tmux.Display("#{alternate_on}") != "1"; i++) {
        Pause(50);
    }
    EXPECT_EQ(tmux.Display(modes), "1 0 1 1");
    tmux.Run("send-keys -t m C-z");
    const std::string stopped = WaitForText(tmux, "Stopped");
    EXPECT_NE(stopped.find("Stopped"), std::string::npos) << stopped;
    EXPECT_EQ(tmux.Display(modes), "0 1 0 0");
    tmux.Run("send-keys -t m fg Enter");
    for (int i = 0; i < 100 && tmux.Display("#{alternate_on}") != "1"; i++) {
        Pause(50);
    }
    EXPECT_EQ(tmux.Display(modes), "1 0 1 1");
    Pause(300);
    tmux.Run("send-keys -t m x");
    for (int i = 0; i < 100 && tmux.Display("#{alternate_on}") != "0"; i++) {
        Pause(50);
    }
    EXPECT_EQ(tmux.Display(modes), "0 1 0 0");
}

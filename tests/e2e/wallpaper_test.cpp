// SPDX-License-Identifier: Zlib
// tevrin-wallpaper on X11 as a desktop runs it: under openbox on a screen
// that xrandr splits into two monitors, below an ordinary window, asleep
// under a full-screen one, following monitors that come and go, one a
// display, ended by its signals and by --stop; and the line it says where a
// desktop-icons program owns the desktop, its refusals and its autostart
// entry.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_probe.h"
#include "e2e_reference.h"
#include "e2e_window.h"

namespace e2e {
namespace {

constexpr int kMonitorWidth = 1280;
constexpr int kMonitorHeight = 1024;
// Enough rain to know it is being drawn: a column or two of glyphs.
constexpr long kSomeGreen = 300;

std::string WallpaperPath()
{
    const char *path = getenv("TEVRIN_WALLPAPER_EXE");
    return path ? path : "";
}

// Runs a command to its end, at most `limit`; true if it ended with 0.
bool RunCommand(const std::vector<std::string> &argv, const EnvChanges &env,
                milliseconds limit = milliseconds(10000))
{
    Process command;
    std::string error;
    return command.Start(argv, env, error) && command.WaitForExit(limit) && command.ExitedWith(0);
}

std::string Read(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An Exec value read back as a desktop reads it: the file's string escapes
// undone first, then the arguments split at unquoted blanks, quotes and the
// backslashes inside them taken away, and %% as %. Any other field code, an
// escape the rules do not allow or an open quote fails the test.
std::vector<std::string> ParseExec(const std::string &value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        const char next = i + 1 < value.size() ? value[++i] : '\0';
        const std::string from = "sntr\\", to = " \n\t\r\\";
        const size_t at = from.find(next);
        EXPECT_NE(at, std::string::npos) << "\\" << next << " in " << value;
        text += at == std::string::npos ? '?' : to[at];
    }
    std::vector<std::string> args;
    std::string arg;
    bool in_arg = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '%') << "a field code in " << value;
            arg += '%';
            in_arg = true;
            ++i;
        } else if (quoted && c == '\\') {
            const char next = i + 1 < text.size() ? text[++i] : '\0';
            EXPECT_NE(std::string("\"`$\\").find(next), std::string::npos)
                << "\\" << next << " inside quotes in " << value;
            arg += next;
        } else if (c == '"') {
            quoted = !quoted;
            in_arg = true;
        } else if (c == ' ' && !quoted) {
            if (in_arg) {
                args.push_back(arg);
            }
            arg.clear();
            in_arg = false;
        } else {
            EXPECT_TRUE(quoted ||
                        std::string("\t\n\"'\\><~|&;$*?#()`").find(c) == std::string::npos)
                << "'" << c << "' outside quotes in " << value;
            arg += c;
            in_arg = true;
        }
    }
    EXPECT_FALSE(quoted) << "an open quote in " << value;
    if (in_arg) {
        args.push_back(arg);
    }
    return args;
}

class WallpaperTest : public XServerTest
{
  public:
    // Two monitors side by side, as xrandr makes of a wide screen, and a
    // window manager.
    static void SetUpTestSuite()
    {
        // Without -noreset the monitors go when the last client leaves.
        StartServer("2560x1024x24", {"-noreset"});
        if (!Dpy()) {
            return;
        }
        for (const char *monitor : {"LEFT 1280/338x1024/270+0+0 screen", kRight}) {
            if (!Xrandr("--setmonitor " + std::string(monitor))) {
                FailSetup("xrandr --setmonitor " + std::string(monitor) + " failed");
                return;
            }
        }
        if (!Xrandr("--newmode other 100 2560 2561 2562 2563 1024 1025 1026 1027") ||
            !Xrandr("--addmode screen other")) {
            FailSetup("xrandr could not add a mode");
            return;
        }
        // Xvfb now and then turns away a client that connects just as another
        // does: a window manager that did not answer is started again.
        for (int attempt = 1; attempt <= 3; attempt++) {
            window_manager_ = new Process;
            std::string error;
            if (window_manager_->Start({"/usr/bin/openbox", "--sm-disable"}, ProgramEnv(), error) &&
                WaitUntil(
                    [] {
                        return window_manager_->HasExited() ||
                               RunCommand({"/usr/bin/wmctrl", "-m"}, ProgramEnv());
                    },
                    milliseconds(10000)) &&
                window_manager_->Running() && ManagesWindows()) {
                return;
            }
            StopWindowManager();
        }
        FailSetup("openbox did not start");
    }

    static void TearDownTestSuite()
    {
        StopWindowManager();
        XServerTest::TearDownTestSuite();
    }

  protected:
    static constexpr const char *kRight = "RIGHT 1280/338x1024/270+1280+0 none";

    void SetUp() override
    {
        XServerTest::SetUp();
        ASSERT_FALSE(WallpaperPath().empty()) << "TEVRIN_WALLPAPER_EXE is not set";
        // The references below draw on our display.
        setenv("DISPLAY", DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        char dir[] = "/tmp/tevrin-wallpaper-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home_ = dir;
        mkdir((home_ + "/runtime").c_str(), 0700);
    }

    void TearDown() override
    {
        if (!home_.empty()) {
            (void)system(("rm -rf " + home_).c_str());
        }
    }

    // openbox answers before it has settled, and may let the requests to map
    // a window go that come before: until a window is taken into a frame of
    // its own, it is asked again.
    static bool ManagesWindows()
    {
        Display *dpy = Dpy();
        const Window root = DefaultRootWindow(dpy);
        const Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
        const bool managed = WaitUntil(
            [&] {
                XMapWindow(dpy, probe);
                Window top, parent, *children = nullptr;
                unsigned int count = 0;
                if (!XQueryTree(dpy, probe, &top, &parent, &children, &count)) {
                    return false;
                }
                if (children) {
                    XFree(children);
                }
                return parent != root;
            },
            milliseconds(10000));
        XDestroyWindow(dpy, probe);
        XSync(dpy, False);
        return managed;
    }

    static void StopWindowManager()
    {
        if (window_manager_) {
            window_manager_->Stop(SIGTERM, milliseconds(5000));
            delete window_manager_;
            window_manager_ = nullptr;
        }
    }

    // xrandr with `words`; true if it ended with 0.
    static bool Xrandr(const std::string &words)
    {
        std::vector<std::string> argv = {"/usr/bin/xrandr"};
        std::istringstream in(words);
        for (std::string word; in >> word;) {
            argv.push_back(word);
        }
        return RunCommand(argv, ProgramEnv());
    }

    // Xvfb tells no one of a monitor set or taken away; a driver tells of a
    // new output with a screen change, which the output's switch to another
    // mode of the same size makes.
    static bool ScreenChanged()
    {
        static bool other = false;
        other = !other;
        return Xrandr(std::string("--output screen --mode ") + (other ? "other" : "2560x1024"));
    }

    EnvChanges WallpaperEnv() const
    {
        EnvChanges env = ProgramEnv();
        env["HOME"] = home_;
        env["XDG_RUNTIME_DIR"] = home_ + "/runtime";
        env["XDG_CONFIG_HOME"] = std::nullopt;
        return env;
    }

    void Start(Process &process, const std::vector<std::string> &args, const EnvChanges &env)
    {
        std::vector<std::string> argv = {WallpaperPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(process.Start(argv, env, error)) << error;
    }

    void Start(Process &process, const std::vector<std::string> &args = {})
    {
        Start(process, args, WallpaperEnv());
    }

    // Runs tevrin-wallpaper with `args` to its end, which must come.
    void RunToEnd(Process &process, const std::vector<std::string> &args)
    {
        Start(process, args);
        ASSERT_TRUE(process.WaitForExit(Scaled(milliseconds(15000)))) << "it did not end";
    }

    // Whether `win`'s _NET_WM_PID is `pid`.
    static bool OwnedBy(Window win, pid_t pid)
    {
        const Property p = GetProperty(Dpy(), win, "_NET_WM_PID");
        return p.items.size() == 1 && p.items[0] == static_cast<unsigned long>(pid);
    }

    // The wallpaper's windows of process `pid`, left to right: the root's
    // children and, under the window manager, its frames' children.
    static std::vector<Window> WallpaperWindows(pid_t pid)
    {
        std::vector<std::pair<int, Window>> found;
        const auto consider = [&](Window w) {
            XClassHint hint = {nullptr, nullptr};
            if (!XGetClassHint(Dpy(), w, &hint)) {
                return;
            }
            const bool ours = hint.res_name && std::string(hint.res_name) == "tevrin-wallpaper";
            XFree(hint.res_name);
            XFree(hint.res_class);
            int x = 0, y = 0;
            Window child;
            if (ours && OwnedBy(w, pid) &&
                XTranslateCoordinates(Dpy(), w, DefaultRootWindow(Dpy()), 0, 0, &x, &y, &child)) {
                found.emplace_back(x, w);
            }
        };
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(Dpy(), DefaultRootWindow(Dpy()), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; i++) {
                consider(children[i]);
                Window *inner = nullptr;
                unsigned int inner_count = 0;
                if (XQueryTree(Dpy(), children[i], &root, &parent, &inner, &inner_count)) {
                    for (unsigned int j = 0; j < inner_count; j++) {
                        consider(inner[j]);
                    }
                    XFree(inner);
                }
            }
            XFree(children);
        }
        std::sort(found.begin(), found.end());
        std::vector<Window> windows;
        windows.reserve(found.size());
        for (const auto &f : found) {
            windows.push_back(f.second);
        }
        return windows;
    }

    // Waits until `process` has `count` windows that show rain; their ids.
    std::vector<Window> WaitForRain(Process &process, size_t count)
    {
        std::vector<Window> windows;
        std::string seen;
        const bool shown = WaitUntil(
            [&] {
                if (process.HasExited()) {
                    return true;
                }
                windows = WallpaperWindows(process.Pid());
                seen = std::to_string(windows.size()) + " windows";
                if (windows.size() != count) {
                    return false;
                }
                bool all = true;
                for (Window w : windows) {
                    XWindowAttributes a;
                    Frame frame;
                    const bool viewable =
                        XGetWindowAttributes(Dpy(), w, &a) && a.map_state == IsViewable;
                    const bool grabbed =
                        viewable && Grab(Dpy(), w, frame, 0, 0, kMonitorWidth, kMonitorHeight);
                    const long fade = grabbed ? MeasureRain(frame).fade : -1;
                    seen += std::string(", ") + (viewable ? "" : "not viewable, ") + "fade " +
                            std::to_string(fade);
                    all = all && fade >= kSomeGreen;
                }
                return all;
            },
            Scaled(milliseconds(15000)));
        window_manager_->HasExited();
        EXPECT_TRUE(shown && process.Running())
            << "no rain in " << count << " windows; " << seen << "; wallpaper "
            << process.DescribeEnd() << ", stderr " << process.Stderr() << "; openbox "
            << window_manager_->DescribeEnd() << ": " << window_manager_->Stderr();
        return shown && process.Running() ? windows : std::vector<Window>();
    }

    // A window's top-level ancestor: its frame under the window manager.
    static Window TopLevel(Window w)
    {
        for (;;) {
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(Dpy(), w, &root, &parent, &children, &count)) {
                return w;
            }
            if (children) {
                XFree(children);
            }
            if (parent == root) {
                return w;
            }
            w = parent;
        }
    }

    // Where `w` stands among the root's children, bottom first.
    static int StackPlace(Window w)
    {
        const Window top = TopLevel(w);
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        int place = -1;
        if (XQueryTree(Dpy(), DefaultRootWindow(Dpy()), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; i++) {
                if (children[i] == top) {
                    place = static_cast<int>(i);
                }
            }
            XFree(children);
        }
        return place;
    }

    static bool HasAtom(const Property &p, const char *name)
    {
        const Atom atom = XInternAtom(Dpy(), name, False);
        return std::find(p.items.begin(), p.items.end(), atom) != p.items.end();
    }

    // The frames (ticks sent) of each of `windows` in the trace after
    // `from_ms`: the pieces a tick sends go out together, so pieces less
    // than 5 ms apart count as one.
    static std::vector<int> FramesSince(const std::string &trace_path,
                                        const std::vector<Window> &windows, double from_ms)
    {
        std::vector<int> frames(windows.size(), 0);
        std::vector<double> last(windows.size(), -1e9);
        for (const PutPixels &put : ReadTrace(trace_path).puts) {
            for (size_t i = 0; i < windows.size(); i++) {
                if (put.window == windows[i] && put.at_ms > from_ms) {
                    frames[i] += put.at_ms - last[i] > 5.0;
                    last[i] = put.at_ms;
                }
            }
        }
        return frames;
    }

    // Waits, bounded, until window `which` of `windows` has sent nothing for
    // half a second; true if it did.
    static bool GoesQuiet(const std::string &trace_path, const std::vector<Window> &windows,
                          size_t which)
    {
        double quiet_from = MonotonicMs();
        return WaitUntil(
            [&] {
                const double now = MonotonicMs();
                if (FramesSince(trace_path, windows, quiet_from)[which] > 0) {
                    quiet_from = now;
                }
                return now - quiet_from > 500.0;
            },
            Scaled(milliseconds(10000)));
    }

    static void SaveLook(const Frame &frame, const std::string &name)
    {
        if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
            SavePpm(frame, std::string(dir) + "/e2e-wallpaper-" + name + ".ppm");
        }
    }

    std::string home_;
    static Process *window_manager_;
};

Process *WallpaperTest::window_manager_ = nullptr;

// One start, seen as a desktop sees it: its windows, its pictures, below an
// ordinary window, asleep where a full-screen one covers a monitor and while
// the screen saver runs, and following the monitors; then SIGTERM ends it
// with 0.
TEST_F(WallpaperTest, DrawsEachMonitorBelowEveryWindowAndSleepsWhereCovered)
{
    EnvChanges env = WallpaperEnv();
    std::string trace, error;
    ASSERT_TRUE(AddProbe(env, trace, error)) << error;
    Process wallpaper;
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(Start(wallpaper, {}, env));
    std::vector<Window> windows = WaitForRain(wallpaper, 2);
    ASSERT_EQ(windows.size(), 2u);

    // Each a desktop window on its monitor, below and on every workspace,
    // out of task bars and pagers, taking no focus and no input.
    for (size_t i = 0; i < windows.size(); i++) {
        SCOPED_TRACE("window " + std::to_string(i));
        const Window w = windows[i];
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(Dpy(), w, &attributes));
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(Dpy(), w, DefaultRootWindow(Dpy()), 0, 0, &x, &y, &child);
        EXPECT_EQ(x, static_cast<int>(i) * kMonitorWidth);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(attributes.width, kMonitorWidth);
        EXPECT_EQ(attributes.height, kMonitorHeight);
        const Property type = GetProperty(Dpy(), w, "_NET_WM_WINDOW_TYPE");
        EXPECT_EQ(type.items.size(), 1u);
        EXPECT_TRUE(HasAtom(type, "_NET_WM_WINDOW_TYPE_DESKTOP"));
        // openbox keeps a desktop window on every workspace by itself and
        // drops _STICKY; the rest it leaves.
        const Property state = GetProperty(Dpy(), w, "_NET_WM_STATE");
        for (const char *name :
             {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            EXPECT_TRUE(HasAtom(state, name)) << name;
        }
        const Property desktop = GetProperty(Dpy(), w, "_NET_WM_DESKTOP");
        ASSERT_EQ(desktop.items.size(), 1u);
        EXPECT_EQ(desktop.items[0] & 0xFFFFFFFFul, 0xFFFFFFFFul);  // Xlib widens it with its sign
        XWMHints *hints = XGetWMHints(Dpy(), w);
        ASSERT_NE(hints, nullptr);
        EXPECT_TRUE((hints->flags & InputHint) && !hints->input);
        XFree(hints);
        int rectangles = -1, ordering = 0;
        XRectangle *input = XShapeGetRectangles(Dpy(), w, ShapeInput, &rectangles, &ordering);
        EXPECT_EQ(rectangles, 0) << "clicks do not all go through";
        if (input) {
            XFree(input);
        }
    }

    // Each monitor the reference rain at its size and seed: the one at the
    // origin unseeded, the other from x + 65536 y.
    std::vector<std::vector<Frame>> looks(2);
    for (int look = 0; look < 4; look++) {
        for (size_t i = 0; i < 2; i++) {
            Frame frame;
            if (Grab(Dpy(), windows[i], frame, 0, 0, kMonitorWidth, kMonitorHeight)) {
                looks[i].push_back(frame);
            }
        }
        std::this_thread::sleep_for(Scaled(milliseconds(100)));
    }
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    ASSERT_FALSE(looks[0].empty() || looks[1].empty());
    SaveLook(looks[0].back(), "left");
    SaveLook(looks[1].back(), "right");
    ExpectReferenceAtSomeTick(looks[0], elapsed, false);
    const RainSettings right = PlacedAt(kMonitorWidth, 0);
    ExpectReferenceAtSomeTick(looks[1], elapsed, false, &right, RAIN_POINTS);

    // An ordinary window stands above it.
    Process ordinary;
    ASSERT_TRUE(ordinary.Start({"/usr/bin/xmessage", "-geometry", "400x200+300+300", "-title",
                                "ordinary", "An ordinary window over the rain"},
                               ProgramEnv(), error))
        << error;
    Window message = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            message = 0;
            if (XQueryTree(Dpy(), DefaultRootWindow(Dpy()), &root, &parent, &children, &count)) {
                for (unsigned int i = 0; i < count && !message; i++) {
                    Window *inner = nullptr;
                    unsigned int inner_count = 0;
                    if (XQueryTree(Dpy(), children[i], &root, &parent, &inner, &inner_count)) {
                        for (unsigned int j = 0; j < inner_count; j++) {
                            XTextProperty name;
                            if (XGetWMName(Dpy(), inner[j], &name) && name.value) {
                                if (std::string(reinterpret_cast<char *>(name.value)) ==
                                    "ordinary") {
                                    message = inner[j];
                                }
                                XFree(name.value);
                            }
                        }
                        XFree(inner);
                    }
                }
                XFree(children);
            }
            XWindowAttributes a;
            return message && XGetWindowAttributes(Dpy(), message, &a) && a.map_state == IsViewable;
        },
        Scaled(milliseconds(10000))))
        << "the ordinary window did not show";
    for (Window w : windows) {
        EXPECT_LT(StackPlace(w), StackPlace(message)) << "the wallpaper is not below it";
    }
    std::this_thread::sleep_for(Scaled(milliseconds(300)));
    {
        Frame screen;
        ASSERT_TRUE(
            Grab(Dpy(), DefaultRootWindow(Dpy()), screen, 0, 0, kMonitorWidth, kMonitorHeight));
        SaveLook(screen, "below-a-window");
        EXPECT_GE(MeasureRain(screen).fade, kSomeGreen);
    }

    // Full screen over the left monitor: its frames stop, the right's go on.
    ASSERT_TRUE(
        RunCommand({"/usr/bin/wmctrl", "-r", "ordinary", "-b", "add,fullscreen"}, ProgramEnv()));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return HasAtom(GetProperty(Dpy(), message, "_NET_WM_STATE"),
                           "_NET_WM_STATE_FULLSCREEN");
        },
        Scaled(milliseconds(10000))));
    // Once the left has sent nothing for half a second, a second of frames.
    ASSERT_TRUE(GoesQuiet(trace, windows, 0)) << "the covered monitor's frames did not stop";
    const double covered_from = MonotonicMs();
    std::this_thread::sleep_for(milliseconds(1000));
    std::vector<int> covered = FramesSince(trace, windows, covered_from);
    EXPECT_EQ(covered[0], 0) << "frames on the covered monitor";
    EXPECT_GT(covered[1], 5) << "too few frames on the monitor beside it";

    // Maximised instead, it covers the monitor all but its panels: none again
    // once the moment between the two, when it covered nothing, has passed.
    ASSERT_TRUE(
        RunCommand({"/usr/bin/wmctrl", "-r", "ordinary", "-b", "remove,fullscreen"}, ProgramEnv()));
    ASSERT_TRUE(
        RunCommand({"/usr/bin/wmctrl", "-r", "ordinary", "-b", "add,maximized_vert,maximized_horz"},
                   ProgramEnv()));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const Property state = GetProperty(Dpy(), message, "_NET_WM_STATE");
            return !HasAtom(state, "_NET_WM_STATE_FULLSCREEN") &&
                   HasAtom(state, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                   HasAtom(state, "_NET_WM_STATE_MAXIMIZED_HORZ");
        },
        Scaled(milliseconds(10000))));
    ASSERT_TRUE(GoesQuiet(trace, windows, 0)) << "frames on a monitor a maximised window covers";
    const double maximised_from = MonotonicMs();
    std::this_thread::sleep_for(milliseconds(500));
    covered = FramesSince(trace, windows, maximised_from);
    EXPECT_EQ(covered[0], 0) << "frames on the monitor a maximised window covers";
    EXPECT_GT(covered[1], 2) << "too few frames on the monitor beside it";

    // Taken away, the left's frames come again.
    ASSERT_TRUE(RunCommand(
        {"/usr/bin/wmctrl", "-r", "ordinary", "-b", "remove,maximized_vert,maximized_horz"},
        ProgramEnv()));
    const double uncovered_from = MonotonicMs();
    EXPECT_TRUE(WaitUntil([&] { return FramesSince(trace, windows, uncovered_from)[0] > 5; },
                          Scaled(milliseconds(10000))))
        << "the uncovered monitor's frames did not come again";
    ordinary.Stop(SIGTERM, milliseconds(5000));

    // While the server's screen saver runs, neither monitor gets frames.
    ASSERT_TRUE(RunCommand({"/usr/bin/xset", "s", "activate"}, ProgramEnv()));
    ASSERT_TRUE(GoesQuiet(trace, windows, 0) && GoesQuiet(trace, windows, 1))
        << "frames went on under the screen saver";
    const double saver_from = MonotonicMs();
    std::this_thread::sleep_for(milliseconds(500));
    const std::vector<int> saved = FramesSince(trace, windows, saver_from);
    EXPECT_EQ(saved[0] + saved[1], 0) << "frames under the screen saver";
    ASSERT_TRUE(RunCommand({"/usr/bin/xset", "s", "reset"}, ProgramEnv()));
    const double woken_from = MonotonicMs();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<int> frames = FramesSince(trace, windows, woken_from);
            return frames[0] > 5 && frames[1] > 5;
        },
        Scaled(milliseconds(10000))))
        << "the frames did not come again after the screen saver";

    // A monitor taken away loses its window; one added gets its own.
    ASSERT_TRUE(Xrandr("--delmonitor RIGHT") && ScreenChanged());
    EXPECT_TRUE(WaitUntil([&] { return WallpaperWindows(wallpaper.Pid()).size() == 1; },
                          Scaled(milliseconds(10000))))
        << "the window of the monitor taken away stayed";
    ASSERT_TRUE(Xrandr(std::string("--setmonitor ") + kRight) && ScreenChanged());
    windows = WaitForRain(wallpaper, 2);
    EXPECT_EQ(windows.size(), 2u) << "the monitor added got no rain";

    kill(wallpaper.Pid(), SIGTERM);
    ASSERT_TRUE(wallpaper.WaitForExit(Scaled(milliseconds(5000))));
    EXPECT_TRUE(wallpaper.ExitedWith(0)) << wallpaper.DescribeEnd() << ": " << wallpaper.Stderr();
    EXPECT_EQ(wallpaper.Stderr(), "");
    EXPECT_TRUE(WallpaperWindows(wallpaper.Pid()).empty()) << "its windows outlived it";
}

// Run again, it takes the place of the one running; --stop ends that one,
// and says so when there is none.
TEST_F(WallpaperTest, TakesThePlaceOfTheOneRunningAndStops)
{
    Process first, second, stop, again;
    ASSERT_NO_FATAL_FAILURE(Start(first));
    ASSERT_EQ(WaitForRain(first, 2).size(), 2u);
    ASSERT_NO_FATAL_FAILURE(Start(second, {"--color", "amber"}));
    ASSERT_TRUE(first.WaitForExit(Scaled(milliseconds(10000)))) << "the first did not end";
    EXPECT_TRUE(first.ExitedWith(0)) << first.DescribeEnd() << ": " << first.Stderr();
    EXPECT_TRUE(WaitUntil([&] { return WallpaperWindows(second.Pid()).size() == 2; },
                          Scaled(milliseconds(15000))));
    EXPECT_TRUE(second.Running()) << second.DescribeEnd() << ": " << second.Stderr();
    EXPECT_TRUE(WallpaperWindows(first.Pid()).empty());

    ASSERT_NO_FATAL_FAILURE(RunToEnd(stop, {"--stop"}));
    EXPECT_TRUE(stop.ExitedWith(0)) << stop.DescribeEnd() << ": " << stop.Stderr();
    EXPECT_TRUE(second.WaitForExit(Scaled(milliseconds(5000)))) << "--stop did not end it";
    EXPECT_TRUE(second.ExitedWith(0)) << second.DescribeEnd();

    ASSERT_NO_FATAL_FAILURE(RunToEnd(again, {"--stop"}));
    EXPECT_TRUE(again.ExitedWith(1)) << again.DescribeEnd();
    EXPECT_EQ(again.Stderr(), "No tevrin-wallpaper runs on this display\n");
}

class WallpaperSignalTest : public WallpaperTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(WallpaperSignalTest, EndsWith0)
{
    Process wallpaper;
    ASSERT_NO_FATAL_FAILURE(Start(wallpaper));
    ASSERT_EQ(WaitForRain(wallpaper, 2).size(), 2u);
    kill(wallpaper.Pid(), GetParam());
    ASSERT_TRUE(wallpaper.WaitForExit(Scaled(milliseconds(5000))));
    EXPECT_TRUE(wallpaper.ExitedWith(0)) << wallpaper.DescribeEnd() << ": " << wallpaper.Stderr();
    EXPECT_TRUE(WallpaperWindows(wallpaper.Pid()).empty());
}

// SIGTERM ends the one that covers the most, above.
INSTANTIATE_TEST_SUITE_P(Signals, WallpaperSignalTest, ::testing::Values(SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &row) {
                             return std::string(row.param == SIGINT ? "SIGINT" : "SIGHUP");
                         });

// pcmanfm's desktop hides whatever lies below it: the wallpaper says so and
// how to turn it off, and draws nothing.
TEST_F(WallpaperTest, NamesTheDesktopIconsProgramThatOwnsTheDesktop)
{
    Process pcmanfm, wallpaper;
    EnvChanges env = WallpaperEnv();
    std::string error;
    ASSERT_TRUE(pcmanfm.Start({"/usr/bin/pcmanfm", "--desktop"}, env, error)) << error;
    const auto desktop_shown = [&] {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (XQueryTree(Dpy(), DefaultRootWindow(Dpy()), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; i++) {
                Window *inner = nullptr;
                unsigned int inner_count = 0;
                if (XQueryTree(Dpy(), children[i], &root, &parent, &inner, &inner_count)) {
                    for (unsigned int j = 0; j < inner_count && !found; j++) {
                        found = HasAtom(GetProperty(Dpy(), inner[j], "_NET_WM_WINDOW_TYPE"),
                                        "_NET_WM_WINDOW_TYPE_DESKTOP");
                    }
                    XFree(inner);
                }
            }
            XFree(children);
        }
        return found;
    };
    ASSERT_TRUE(WaitUntil(desktop_shown, Scaled(milliseconds(15000))))
        << "pcmanfm showed no desktop; " << pcmanfm.DescribeEnd() << ": " << pcmanfm.Stderr();
    ASSERT_NO_FATAL_FAILURE(RunToEnd(wallpaper, {}));
    EXPECT_TRUE(wallpaper.ExitedWith(1)) << wallpaper.DescribeEnd();
    const std::string said = wallpaper.Stderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("pcmanfm --desktop"), std::string::npos) << said;
    EXPECT_NE(said.find("pcmanfm --desktop-off"), std::string::npos) << said;
    EXPECT_TRUE(WallpaperWindows(wallpaper.Pid()).empty());
    pcmanfm.Stop(SIGTERM, milliseconds(5000));
}

struct Refusal {
    std::vector<std::string> args;
    const char *line;  // what stderr says, whole
};

// A bad command line: one line that names what is wrong, status 2, nothing
// drawn.
TEST_F(WallpaperTest, SaysWhatItRefusesIn1LineAndEndsWith2)
{
    const Refusal rows[] = {
        {{"--root"}, "Unknown option \"--root\": see tevrin-wallpaper --help"},
        {{"--speed", "0"},
         "Bad value \"0\" for --speed: use a whole number from 1 to 120 (ticks a second)"},
        {{"--glow"}, "--glow needs a value: use a whole number from 0 to 100"},
        {{"--stop", "--autostart"}, "--stop and --autostart cannot be given together"},
        {{"--speed", "20", "--stop"}, "--stop takes no settings"},
    };
    for (const Refusal &row : rows) {
        SCOPED_TRACE(row.args[0]);
        Process wallpaper;
        ASSERT_NO_FATAL_FAILURE(RunToEnd(wallpaper, row.args));
        EXPECT_TRUE(wallpaper.ExitedWith(2)) << wallpaper.DescribeEnd();
        EXPECT_EQ(wallpaper.Stderr(), std::string(row.line) + "\n");
        EXPECT_TRUE(WallpaperWindows(wallpaper.Pid()).empty());
    }
}

// The entry starts the program with exactly the settings given, whatever the
// text; desktop-file-validate takes it; --no-autostart removes it.
TEST_F(WallpaperTest, AutostartEntryHoldsTheSettingsByteForByte)
{
    const std::string chars = "a b\"c'd%e$f\\g`h;i*j#k(l)m<n>o|p&q~r";
    const std::vector<std::string> settings = {"--chars", chars, "--speed", "20",
                                               "--color=#ff8000"};
    std::vector<std::string> args = {"--autostart"};
    args.insert(args.end(), settings.begin(), settings.end());
    Process write, remove, none;
    ASSERT_NO_FATAL_FAILURE(RunToEnd(write, args));
    EXPECT_TRUE(write.ExitedWith(0)) << write.DescribeEnd() << ": " << write.Stderr();
    const std::string path = home_ + "/.config/autostart/tevrin-wallpaper.desktop";
    EXPECT_EQ(write.Stdout(), "Wrote " + path + ": tevrin-wallpaper starts with the session\n");

    const std::string entry = Read(path);
    ASSERT_FALSE(entry.empty()) << "no " << path;
    std::istringstream lines(entry);
    std::vector<std::string> execs;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Exec=", 0) == 0) {
            execs.push_back(line.substr(5));
        }
    }
    ASSERT_EQ(execs.size(), 1u) << entry;
    std::vector<std::string> expected = {WallpaperPath()};
    expected.insert(expected.end(), settings.begin(), settings.end());
    char real[4096];
    ASSERT_NE(realpath(WallpaperPath().c_str(), real), nullptr);
    expected[0] = real;
    EXPECT_EQ(ParseExec(execs[0]), expected) << "Exec=" << execs[0];
    EXPECT_TRUE(RunCommand({"/usr/bin/desktop-file-validate", path}, ProgramEnv()))
        << "desktop-file-validate rejects:\n"
        << entry;

    ASSERT_NO_FATAL_FAILURE(RunToEnd(remove, {"--no-autostart"}));
    EXPECT_TRUE(remove.ExitedWith(0)) << remove.DescribeEnd() << ": " << remove.Stderr();
    EXPECT_EQ(remove.Stdout(),
              "Removed " + path + ": tevrin-wallpaper no longer starts with the session\n");
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the entry is still there";
    ASSERT_NO_FATAL_FAILURE(RunToEnd(none, {"--no-autostart"}));
    EXPECT_TRUE(none.ExitedWith(0));
    EXPECT_EQ(none.Stdout(),
              "tevrin-wallpaper did not start with the session: nothing to remove\n");
}

}  // namespace
}  // namespace e2e

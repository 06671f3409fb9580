// SPDX-License-Identifier: Zlib
// The program on a real Wayland compositor: weston, nested in the private
// Xvfb through its X11 backend, which gives it an input seat (SDL's Wayland
// start-up needs one) and a screen we can read. Weston's debug protocol tells
// where the window is and what it is called; its pixels come from weston's
// output window on the X server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_reference.h"
#include "e2e_window.h"

namespace e2e {
namespace {

constexpr int kOutputWidth = 1024;
constexpr int kOutputHeight = 768;
const char kSocket[] = "tevrin-e2e";

// A top-level window as weston's scene graph describes it.
struct Toplevel {
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

// Finds, in a scene-graph dump, the top-level window of process `pid`:
//   View 0 (role xdg_toplevel, PID 371, surface ID 29, top-level window 'Tevrin' of tevrin, ...):
//           position: (71, 166) -> (871, 766)
bool FindToplevel(const std::string &dump, pid_t pid, Toplevel &found)
{
    const std::string view = "(role xdg_toplevel, PID " + std::to_string(pid) + ",";
    const std::string label = "top-level window '";
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t named = line.find(label);
        if (line.find(view) == std::string::npos || named == std::string::npos) {
            continue;
        }
        const size_t start = named + label.size();
        found.title = line.substr(start, line.find("' of ", start) - start);
        int x2 = 0, y2 = 0;
        if (!std::getline(lines, line) || sscanf(line.c_str(), " position: (%d, %d) -> (%d, %d)",
                                                 &found.x, &found.y, &x2, &y2) != 4) {
            return false;
        }
        found.width = x2 - found.x;
        found.height = y2 - found.y;
        return true;
    }
    return false;
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class WaylandTest : public ProgramWindowTest
{
  public:
    static void SetUpTestSuite()
    {
        XServerTest::SetUpTestSuite();
        error_.clear();
        if (!MakeRuntimeDir("tevrin-wayland", runtime_dir_, error_)) {
            return;
        }
        compositor_ = new Process;
        const std::vector<std::string> argv = {"/usr/bin/weston",
                                               "--backend=x11-backend.so",
                                               "--width=" + std::to_string(kOutputWidth),
                                               "--height=" + std::to_string(kOutputHeight),
                                               std::string("--socket=") + kSocket,
                                               "--idle-time=0",
                                               "--debug"};
        const EnvChanges env = {{"DISPLAY", DisplayName()},
                                {"XDG_RUNTIME_DIR", runtime_dir_},
                                {"WAYLAND_DISPLAY", std::nullopt}};
        if (!compositor_->Start(argv, env, error_)) {
            return;
        }
        const std::string socket = runtime_dir_ + "/" + kSocket;
        struct stat st;
        WaitForCompositor(
            *compositor_, "weston", [&] { return stat(socket.c_str(), &st) == 0; }, error_);
    }

    static void TearDownTestSuite()
    {
        EndCompositor(compositor_, runtime_dir_);
        XServerTest::TearDownTestSuite();
    }

  protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        ASSERT_TRUE(error_.empty()) << error_;
        output_ = FindOutputWindow();
        ASSERT_NE(output_, 0u) << "no weston window on " << DisplayName();
        // Weston draws its pointer into the picture: keep it over the panel,
        // where no window goes.
        XWarpPointer(Dpy(), 0, DefaultRootWindow(Dpy()), 0, 0, 0, 0, kOutputWidth - 10, 4);
        XSync(Dpy(), False);
    }

    static EnvChanges WaylandEnv()
    {
        EnvChanges env = ProgramEnv();
        env["DISPLAY"] = std::nullopt;  // no way back to X11
        env["SDL_VIDEODRIVER"] = std::string("wayland");
        env["WAYLAND_DISPLAY"] = std::string(kSocket);
        env["XDG_RUNTIME_DIR"] = runtime_dir_;
        return env;
    }

    // Weston's output: the one top-level window on the X server.
    Window FindOutputWindow()
    {
        Window root, parent, *children = nullptr, found = 0;
        unsigned int count = 0;
        if (XQueryTree(Dpy(), DefaultRootWindow(Dpy()), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attrs;
                if (XGetWindowAttributes(Dpy(), children[i], &attrs) &&
                    attrs.map_state == IsViewable && attrs.width == kOutputWidth) {
                    found = children[i];
                }
            }
            XFree(children);
        }
        return found;
    }

    // What weston's scene graph says about the program's window; false while
    // it has none.
    bool Describe(Toplevel &toplevel)
    {
        const std::string dump = runtime_dir_ + "/scene-graph.txt";
        Process debug;
        std::string error;
        const EnvChanges env = {{"WAYLAND_DISPLAY", std::string(kSocket)},
                                {"XDG_RUNTIME_DIR", runtime_dir_}};
        if (!debug.Start({"/usr/bin/weston-debug", "-o", dump, "scene-graph"}, env, error) ||
            !debug.WaitForExit(milliseconds(5000))) {
            return false;
        }
        return FindToplevel(ReadAll(dump), program_.Pid(), toplevel);
    }

    // Waits for the program's window to appear in weston's scene graph.
    void WaitForToplevel(Toplevel &window)
    {
        ASSERT_TRUE(WaitUntil([&] { return Describe(window) || program_.HasExited(); },
                              Scaled(milliseconds(15000))) &&
                    !program_.HasExited())
            << "no window; program " << program_.DescribeEnd() << ", stderr: " << program_.Stderr();
    }

    // Waits for rain in `width` x `height` of the output from (x, y), then
    // takes three more looks a frame or more apart.
    std::vector<Frame> LooksAtRain(int x, int y, int width, int height)
    {
        Frame frame;
        RainStats rain;
        WaitUntil(
            [&] {
                return Grab(Dpy(), output_, frame, x, y, width, height) &&
                       Reaches(rain = MeasureRain(frame), kArrivedRain);
            },
            Scaled(milliseconds(10000)));
        ExpectRain(rain, kArrivedRain);
        std::vector<Frame> shots = {frame};
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(Scaled(milliseconds(100)));
            if (Grab(Dpy(), output_, frame, x, y, width, height)) {
                shots.push_back(frame);
            }
        }
        return shots;
    }

    // The reference is drawn the same way, in a window of our own there.
    static void ExpectReferenceOnWeston(const std::vector<Frame> &shots, milliseconds elapsed,
                                        bool has_text)
    {
        setenv("WAYLAND_DISPLAY", kSocket, 1);
        setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "wayland", 1);
        unsetenv("DISPLAY");
        ExpectReferenceAtSomeTick(shots, elapsed, has_text);
        unsetenv("SDL_VIDEODRIVER");
    }

    static Process *compositor_;
    static std::string runtime_dir_;
    static std::string error_;
    Window output_ = 0;
};

Process *WaylandTest::compositor_ = nullptr;
std::string WaylandTest::runtime_dir_;
std::string WaylandTest::error_;

TEST(WaylandSceneGraph, FindsTheProgramsToplevel)
{
    const std::string dump =
        "\tView 0 (role xdg_toplevel, PID 3710, surface ID 9, top-level window 'Other' of x):\n"
        "\t\tposition: (1, 2) -> (3, 4)\n"
        "\tView 1 (role wl_subsurface, PID 371, surface ID 39, sub-surface, 0x55):\n"
        "\t\tposition: (71, 142) -> (871, 166)\n"
        "\tView 2 (role xdg_toplevel, PID 371, surface ID 29, top-level window 'Tevrin' of "
        "tevrin, 0x55):\n"
        "\t\tposition: (71, 166) -> (871, 766)\n";
    Toplevel found;
    ASSERT_TRUE(FindToplevel(dump, 371, found));
    EXPECT_EQ(found.title, "Tevrin");
    EXPECT_EQ(found.x, 71);
    EXPECT_EQ(found.y, 166);
    EXPECT_EQ(found.width, 800);
    EXPECT_EQ(found.height, 600);
    EXPECT_FALSE(FindToplevel(dump, 37, found));
}

TEST_F(WaylandTest, ShowsTheReferenceRainAndQuitsOnSigterm)
{
    StartProgram(WaylandEnv());
    Toplevel window;
    ASSERT_NO_FATAL_FAILURE(WaitForToplevel(window));
    const auto shown = Clock::now();
    EXPECT_EQ(window.title, "Tevrin");
    EXPECT_EQ(window.width, kWidth);
    EXPECT_EQ(window.height, kHeight);
    ASSERT_GE(window.x, 0);
    ASSERT_GE(window.y, 0);
    ASSERT_LE(window.x + kWidth, kOutputWidth);
    ASSERT_LE(window.y + kHeight, kOutputHeight);

    const std::vector<Frame> shots = LooksAtRain(window.x, window.y, kWidth, kHeight);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - shown);
    if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
        SavePpm(shots.back(), std::string(dir) + "/e2e-wayland.ppm");
    }

    // 300 ms is 9 ticks: every lit column has moved 45 px or more.
    std::this_thread::sleep_for(Scaled(milliseconds(300)));
    Frame frame;
    ASSERT_TRUE(Grab(Dpy(), output_, frame, window.x, window.y));
    EXPECT_GE(ChangedRainPixels(shots.back(), frame), 1000) << "the rain does not move";

    ExpectReferenceOnWeston(shots, elapsed, true);

    kill(program_.Pid(), SIGTERM);
    ExpectCleanExit(Scaled(milliseconds(10000)));
}

// The saver tried from a shell on Wayland: its window, under the pointer
// from the start, fills with rain, and only a real move of the pointer ends
// it. Wayland keeps no pixels of a window's own and tells where the pointer
// is only once it is over the window.
TEST_F(WaylandTest, SaverDrawsAndEndsOnAMoveOnly)
{
    ASSERT_FALSE(SaverPath().empty()) << "TEVRIN_SAVER_EXE is not set";
    const int x = kOutputWidth / 2, y = kOutputHeight / 2;
    XWarpPointer(Dpy(), 0, output_, 0, 0, 0, 0, x, y);
    XSync(Dpy(), False);
    std::string error;
    ASSERT_TRUE(program_.Start({SaverPath()}, WaylandEnv(), error)) << error;

    Frame frame;
    RainStats rain;
    WaitUntil(
        [&] {
            if (Grab(Dpy(), output_, frame, 0, 0, kOutputWidth, kOutputHeight)) {
                rain = MeasureRain(frame);
            }
            return rain.fade >= 300 || program_.HasExited();
        },
        Scaled(milliseconds(10000)));
    EXPECT_GE(rain.fade, 300) << "no rain; saver " << program_.DescribeEnd() << ", stderr "
                              << program_.Stderr();
    // Out of weston's output and back, so that it tells the window where the
    // pointer is: not the user, who has not moved it since.
    XWarpPointer(Dpy(), 0, DefaultRootWindow(Dpy()), 0, 0, 0, 0, kOutputWidth + 100, 10);
    XSync(Dpy(), False);
    std::this_thread::sleep_for(Scaled(milliseconds(200)));
    XWarpPointer(Dpy(), 0, output_, 0, 0, 0, 0, x, y);
    XSync(Dpy(), False);
    std::this_thread::sleep_for(Scaled(milliseconds(500)));
    ASSERT_TRUE(program_.Running()) << "ended without a move: " << program_.DescribeEnd();

    XWarpPointer(Dpy(), 0, output_, 0, 0, 0, 0, x + 50, y);
    XSync(Dpy(), False);
    ExpectCleanExit(Scaled(milliseconds(5000)));
}

// The saver as swayidle would start it: with no argument it covers the whole
// output, weston's panel too, with the reference rain, and a key ends it.
TEST_F(WaylandTest, SaverCoversTheOutputAndEndsOnAKey)
{
    ASSERT_FALSE(SaverPath().empty()) << "TEVRIN_SAVER_EXE is not set";
    std::string error;
    ASSERT_TRUE(program_.Start({SaverPath()}, WaylandEnv(), error)) << error;
    Toplevel window;
    ASSERT_NO_FATAL_FAILURE(WaitForToplevel(window));
    const auto shown = Clock::now();
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_EQ(window.width, kOutputWidth);
    EXPECT_EQ(window.height, kOutputHeight);

    const std::vector<Frame> shots = LooksAtRain(0, 0, kOutputWidth, kOutputHeight);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - shown);
    if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
        SavePpm(shots.back(), std::string(dir) + "/e2e-wayland-saver.ppm");
    }
    ExpectReferenceOnWeston(shots, elapsed, false);

    // Keys go to the X window under the pointer, weston's output, and from
    // there to the saver.
    Display *dpy = Dpy();
    const KeyCode space = XKeysymToKeycode(dpy, XStringToKeysym("space"));
    XTestFakeKeyEvent(dpy, space, True, CurrentTime);
    XTestFakeKeyEvent(dpy, space, False, CurrentTime);
    XSync(dpy, False);
    ExpectCleanExit(Scaled(milliseconds(5000)));
}

// The wallpaper needs the layer shell, which weston has not: one line says
// so, and it ends with 1 before it makes a surface.
TEST_F(WaylandTest, WallpaperSaysTheCompositorHasNoLayerShell)
{
    const char *wallpaper = getenv("TEVRIN_WALLPAPER_EXE");
    ASSERT_TRUE(wallpaper && *wallpaper) << "TEVRIN_WALLPAPER_EXE is not set";
    std::string error;
    ASSERT_TRUE(program_.Start({wallpaper}, WaylandEnv(), error)) << error;
    ASSERT_TRUE(program_.WaitForExit(Scaled(milliseconds(10000)))) << "it runs on without one";
    EXPECT_TRUE(program_.ExitedWith(1)) << program_.DescribeEnd();
    const std::string said = program_.Stderr();
    EXPECT_NE(said.find("no layer shell"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace e2e

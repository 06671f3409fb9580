// SPDX-License-Identifier: Zlib
// The wallpaper on a wlroots compositor: one headless sway for the suite,
// run as nobody (it will not run as root), with outputs of the sizes, scales
// and places its configuration gives; grim reads each output's pixels. The
// reference rain is drawn on the private Xvfb, as the saver's is.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_reference.h"
#include "e2e_window.h"

namespace e2e {
namespace {

// Where each output lies, as the configuration below places it; the third
// is made by the test.
struct SwayOutput {
    const char *name;
    int width, height;  // its pixels
    int scale;
    int x, y;  // its place in the layout, in points
};
constexpr SwayOutput kOutputs[] = {
    {"HEADLESS-1", 800, 600, 1, 0, 0},
    {"HEADLESS-2", 1280, 720, 2, 800, 0},
    {"HEADLESS-3", 640, 480, 1, 0, 600},
};

const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

std::string WallpaperPath()
{
    const char *path = getenv("TEVRIN_WALLPAPER_EXE");
    return path ? path : "";
}

// A binary PPM as grim writes it.
bool LoadPpm(const std::string &path, Frame &frame)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> frame.width >> frame.height >> max) || magic != "P6" || max != 255) {
        return false;
    }
    in.get();
    std::vector<char> bytes(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) *
                            3);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return false;
    }
    frame.pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = {static_cast<uint8_t>(bytes[3 * i]),
                           static_cast<uint8_t>(bytes[3 * i + 1]),
                           static_cast<uint8_t>(bytes[3 * i + 2])};
    }
    return true;
}

// The surfaces a WAYLAND_DEBUG log shows the program making for each output,
// and how many buffers it attached to each: its frames.
//   -> zwlr_layer_shell_v1@7.get_layer_surface(new id zwlr_layer_surface_v1@12,
//      wl_surface@10, wl_output@8, 0, "wallpaper")
//   wl_output@8.name("HEADLESS-1")
//   -> wl_surface@10.attach(wl_buffer@20, 0, 0)
int FramesOn(const std::string &log, const std::string &output_name)
{
    // The requests are logged as they are sent, the events as they come:
    // the output's name comes after its surface was asked for.
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (!in.eof()) {  // else a line still being written
            lines.push_back(line);
        }
    }
    std::string output, surface;
    for (const std::string &line : lines) {
        const size_t named = line.find(".name(\"" + output_name + "\")");
        const size_t at = line.find("wl_output@");
        if (named != std::string::npos && at != std::string::npos && at < named) {
            output = line.substr(at, named - at);
        }
    }
    int frames = 0;
    for (const std::string &line : lines) {
        const size_t made = line.find(".get_layer_surface(");
        if (made != std::string::npos && !output.empty() &&
            line.find(", " + output + ",") != std::string::npos) {
            const size_t from = line.find("wl_surface@", made);
            surface = line.substr(from, line.find(',', from) - from);
        }
        if (!surface.empty() && line.find("-> " + surface + ".attach(") != std::string::npos) {
            ++frames;
        }
    }
    return frames;
}

TEST(WallpaperWaylandLog, CountsEachOutputsFrames)
{
    const std::string log =
        "[1.1]  -> zwlr_layer_shell_v1@7.get_layer_surface(new id zwlr_layer_surface_v1@12, "
        "wl_surface@10, wl_output@8, 0, \"wallpaper\")\n"
        "[1.1]  -> zwlr_layer_shell_v1@7.get_layer_surface(new id zwlr_layer_surface_v1@17, "
        "wl_surface@15, wl_output@13, 0, \"wallpaper\")\n"
        "[1.2] wl_output@8.name(\"HEADLESS-1\")\n"
        "[1.2] zxdg_output_v1@9.name(\"HEADLESS-2\")\n"
        "[1.2] wl_output@13.name(\"HEADLESS-2\")\n"
        "[1.2]  -> wl_surface@10.attach(wl_buffer@20, 0, 0)\n"
        "[1.2]  -> wl_surface@15.attach(wl_buffer@21, 0, 0)\n"
        "[1.3]  -> wl_surface@10.damage_buffer(0, 0, 10, 10)\n"
        "[1.3]  -> wl_surface@10.attach(wl_buffer@22, 0, 0)\n"
        "[1.4]  -> wl_surface@10.attach(wl_bu";
    EXPECT_EQ(FramesOn(log, "HEADLESS-1"), 2);
    EXPECT_EQ(FramesOn(log, "HEADLESS-2"), 1);
    EXPECT_EQ(FramesOn(log, "HEADLESS-3"), 0);
}

class WallpaperSwayTest : public XServerTest
{
  public:
    static void SetUpTestSuite()
    {
        XServerTest::SetUpTestSuite();
        error_.clear();
        if (!MakeRuntimeDir("tevrin-sway", runtime_dir_, error_)) {
            return;
        }
        // sway's runtime folder: the user's own, as a session has it.
        if (chown(runtime_dir_.c_str(), 65534, 65534) != 0 ||
            chmod(runtime_dir_.c_str(), 0700) != 0) {
            error_ = "cannot hand " + runtime_dir_ + " to nobody";
            return;
        }
        config_ = runtime_dir_ + ".conf";
        {
            std::ofstream config(config_);
            for (const SwayOutput &o : kOutputs) {
                config << "output " << o.name << " mode " << o.width << "x" << o.height << " scale "
                       << o.scale << " position " << o.x << " " << o.y << "\n";
            }
        }
        chmod(config_.c_str(), 0644);
        compositor_ = new Process;
        std::vector<std::string> argv = kAsNobody;
        argv.insert(argv.end(), {"/usr/bin/sway", "-c", config_});
        const EnvChanges env = {{"WLR_BACKENDS", std::string("headless")},
                                {"WLR_RENDERER", std::string("pixman")},
                                {"WLR_HEADLESS_OUTPUTS", std::string("2")},
                                {"WLR_LIBINPUT_NO_DEVICES", std::string("1")},
                                {"XDG_RUNTIME_DIR", runtime_dir_},
                                {"HOME", runtime_dir_},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"DISPLAY", std::nullopt},
                                {"SWAYSOCK", std::nullopt}};
        if (!compositor_->Start(argv, env, error_)) {
            return;
        }
        WaitForCompositor(*compositor_, "sway", FindSockets, error_);
    }

    static void TearDownTestSuite()
    {
        EndCompositor(compositor_, runtime_dir_, {config_});
        XServerTest::TearDownTestSuite();
    }

  protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        ASSERT_TRUE(error_.empty()) << error_;
        ASSERT_FALSE(WallpaperPath().empty()) << "TEVRIN_WALLPAPER_EXE is not set";
        // The reference is drawn on the X server.
        setenv("DISPLAY", DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }

    void TearDown() override
    {
        program_.Stop(SIGKILL, milliseconds(5000));
        traced_.Stop(SIGKILL, milliseconds(5000));
    }

    // The compositor's socket and sway's own, once both are there.
    static bool FindSockets()
    {
        DIR *dir = opendir(runtime_dir_.c_str());
        if (!dir) {
            return false;
        }
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) {
                socket_ = name;
            } else if (name.rfind("sway-ipc.", 0) == 0) {
                ipc_ = runtime_dir_ + "/" + name;
            }
        }
        closedir(dir);
        return !socket_.empty() && !ipc_.empty();
    }

    static EnvChanges SessionEnv()
    {
        return {{"WAYLAND_DISPLAY", socket_},
                {"XDG_RUNTIME_DIR", runtime_dir_},
                {"SWAYSOCK", ipc_},
                {"DISPLAY", std::nullopt}};
    }

    // Runs a tool of the session to its end; true when it ends with 0.
    static bool Run(const std::vector<std::string> &argv, std::string *out = nullptr)
    {
        Process tool;
        std::string error;
        if (!tool.Start(argv, SessionEnv(), error) || !tool.WaitForExit(milliseconds(10000))) {
            ADD_FAILURE() << argv[0] << ": " << error << tool.DescribeEnd();
            return false;
        }
        if (out) {
            *out = tool.Stdout();
        }
        return tool.ExitedWith(0);
    }

    static bool Sway(const std::string &command, std::string *out = nullptr)
    {
        return Run({"/usr/bin/swaymsg", command}, out);
    }

    // The output's pixels as the compositor shows them.
    static bool Look(const char *output, Frame &frame)
    {
        const std::string path = runtime_dir_ + "/look.ppm";
        return Run({"/usr/bin/grim", "-t", "ppm", "-o", output, path}) && LoadPpm(path, frame);
    }

    static void StartWallpaper(Process &wallpaper, const EnvChanges &more = {})
    {
        EnvChanges env = SessionEnv();
        env.insert(more.begin(), more.end());
        std::string error;
        ASSERT_TRUE(wallpaper.Start({WallpaperPath()}, env, error)) << error;
    }

    // Waits for rain on `output`, then takes three more looks a frame or
    // more apart; `elapsed` gets how long since `since` the last was taken.
    std::vector<Frame> LooksAtRain(const SwayOutput &output, Clock::time_point since,
                                   milliseconds &elapsed)
    {
        Frame frame;
        RainStats rain;
        WaitUntil(
            [&] {
                return program_.HasExited() || (Look(output.name, frame) &&
                                                Reaches(rain = MeasureRain(frame), kArrivedRain));
            },
            Scaled(milliseconds(10000)));
        EXPECT_TRUE(program_.Running())
            << "wallpaper " << program_.DescribeEnd() << ", stderr " << program_.Stderr();
        ExpectRain(rain, kArrivedRain);
        std::vector<Frame> looks = {frame};
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(Scaled(milliseconds(100)));
            if (Look(output.name, frame)) {
                looks.push_back(frame);
            }
        }
        elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - since);
        if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
            SavePpm(looks.back(), std::string(dir) + "/e2e-wallpaper-" + output.name + ".ppm");
        }
        return looks;
    }

    // The rain an output shows: its own size and scale, seeded by its place
    // unless it lies at the origin.
    static void ExpectOutputsReference(const SwayOutput &output, const std::vector<Frame> &looks,
                                       milliseconds elapsed)
    {
        ASSERT_FALSE(looks.empty());
        EXPECT_EQ(looks[0].width, output.width);
        EXPECT_EQ(looks[0].height, output.height);
        RainSettings settings;
        RainSettings_Default(&settings, 0);
        settings.seeded = output.x != 0 || output.y != 0;
        settings.seed = (uint32_t)output.x + 65536u * (uint32_t)output.y;
        ExpectReferenceAtSomeTick(looks, elapsed, false, &settings,
                                  RainSettings_Points(&settings, (float)output.scale));
    }

    void ExpectEachOutputsReferenceRain();
    void ExpectFullScreenStopsThatOutputsFrames();

    // The frames of the one started with WAYLAND_DEBUG.
    int Frames(const char *output)
    {
        return FramesOn(traced_.Stderr(), output);
    }

    static Process *compositor_;
    static std::string runtime_dir_;
    static std::string config_;
    static std::string socket_;
    static std::string ipc_;
    static std::string error_;
    Process program_;
    Process traced_;
};

Process *WallpaperSwayTest::compositor_ = nullptr;
std::string WallpaperSwayTest::runtime_dir_;
std::string WallpaperSwayTest::config_;
std::string WallpaperSwayTest::socket_;
std::string WallpaperSwayTest::ipc_;
std::string WallpaperSwayTest::error_;

// Each output its own rain at its real pixels, the scaled one with glyphs of
// twice the points; an output made later gets one too, seeded by its place
// below the first. (wlroots 0.15 cannot turn a headless output off, so one
// that goes is not tried here.) SIGTERM ends it with 0.
void WallpaperSwayTest::ExpectEachOutputsReferenceRain()
{
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(StartWallpaper(program_));
    for (int i = 0; i < 2; ++i) {
        milliseconds elapsed{0};
        const std::vector<Frame> looks = LooksAtRain(kOutputs[i], started, elapsed);
        ExpectOutputsReference(kOutputs[i], looks, elapsed);
    }

    const auto made = Clock::now();
    ASSERT_TRUE(Sway("create_output"));
    milliseconds elapsed{0};
    const std::vector<Frame> looks = LooksAtRain(kOutputs[2], made, elapsed);
    ExpectOutputsReference(kOutputs[2], looks, elapsed);

    program_.Stop(SIGTERM, milliseconds(5000));
    EXPECT_TRUE(program_.ExitedWith(0)) << program_.DescribeEnd();
    EXPECT_EQ(program_.Stderr(), "");
}

// A full-screen window on the first output: sway asks its background for no
// frames, so the wallpaper draws none there while the second output's go
// on; once the window is back in its place, the first's frames come again.
// The frames are counted from the buffers the program hands the compositor,
// as libwayland logs every request.
void WallpaperSwayTest::ExpectFullScreenStopsThatOutputsFrames()
{
    ASSERT_TRUE(Sway("focus output HEADLESS-1"));
    ASSERT_NO_FATAL_FAILURE(StartWallpaper(traced_, {{"WAYLAND_DEBUG", std::string("client")}}));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return traced_.HasExited() || (Frames("HEADLESS-1") > 5 && Frames("HEADLESS-2") > 5);
        },
        Scaled(milliseconds(10000))))
        << "no frames; wallpaper " << traced_.DescribeEnd();
    ASSERT_TRUE(traced_.Running()) << traced_.DescribeEnd();

    // weston's flower: a plain xdg-shell client.
    Process window;
    std::string error;
    ASSERT_TRUE(window.Start({"/usr/bin/weston-flower"}, SessionEnv(), error)) << error;
    const std::string criteria = "[pid=" + std::to_string(window.Pid()) + "] ";
    ASSERT_TRUE(WaitUntil([&] { return Sway(criteria + "fullscreen enable"); },
                          Scaled(milliseconds(10000))))
        << "the window did not come: " << window.DescribeEnd() << " " << window.Stderr();
    std::string tree;
    ASSERT_TRUE(Run({"/usr/bin/swaymsg", "-t", "get_tree"}, &tree));
    ASSERT_NE(tree.find("\"fullscreen_mode\": 1"), std::string::npos) << tree;

    // sway covers the output once the window has drawn itself at its new
    // size: until then the wallpaper's frames go on. Stopped means none, or
    // the one asked for before, while the other output draws 15.
    int covered = Frames("HEADLESS-1"), other = Frames("HEADLESS-2");
    const bool stopped = WaitUntil(
        [&] {
            const int now = Frames("HEADLESS-1"), beside = Frames("HEADLESS-2");
            if (beside < other + 15) {
                return false;
            }
            if (now <= covered + 1) {
                return true;
            }
            covered = now;
            other = beside;
            return false;
        },
        Scaled(milliseconds(10000)));
    ASSERT_TRUE(stopped) << "frames go on under a full-screen window";
    // And stay stopped while the other output draws 30 more.
    covered = Frames("HEADLESS-1");
    other = Frames("HEADLESS-2");
    ASSERT_TRUE(
        WaitUntil([&] { return Frames("HEADLESS-2") >= other + 30; }, Scaled(milliseconds(10000))))
        << "the other output's frames stopped too";
    EXPECT_EQ(Frames("HEADLESS-1"), covered) << "frames under a full-screen window";

    ASSERT_TRUE(Sway(criteria + "fullscreen disable"));
    const int uncovered = Frames("HEADLESS-1");
    EXPECT_TRUE(WaitUntil([&] { return Frames("HEADLESS-1") >= uncovered + 10; },
                          Scaled(milliseconds(10000))))
        << "no frames once the window left full screen";
    window.Stop(SIGTERM, milliseconds(5000));
}

// One sway for both, started once: its outputs as it made them, the third
// made by the first half.
TEST_F(WallpaperSwayTest, DrawsEachOutputsRainAndNoneUnderAFullScreenWindow)
{
    ASSERT_NO_FATAL_FAILURE(ExpectEachOutputsReferenceRain());
    ASSERT_NO_FATAL_FAILURE(ExpectFullScreenStopsThatOutputsFrames());
}

}  // namespace
}  // namespace e2e

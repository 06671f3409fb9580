// SPDX-License-Identifier: Zlib
// The screen saver as xscreensaver and a person run it: into a window it is
// handed or the root window, where only SIGTERM ends it; full screen in a
// window of its own, which input ends; and refusing what names no window.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_probe.h"
#include "e2e_reference.h"
#include "e2e_window.h"

namespace e2e {
namespace {

// Enough rain to know it is being drawn: a column or two of glyphs.
constexpr long kSomeGreen = 300;

class SaverTest : public ProgramWindowTest
{
  protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        ASSERT_FALSE(SaverPath().empty()) << "TEVRIN_SAVER_EXE is not set";
        // The references below draw on our display.
        setenv("DISPLAY", DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }

    // Starts the saver with `args`; XSCREENSAVER_WINDOW only if `env` sets it.
    void StartSaver(const std::vector<std::string> &args, EnvChanges env = ProgramEnv())
    {
        env.emplace("XSCREENSAVER_WINDOW", std::nullopt);
        std::vector<std::string> argv = {SaverPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(program_.Start(argv, env, error)) << error;
    }

    // A part of a window, in its pixels.
    struct Area {
        int left, top, width, height;
    };

    // Waits, at most `limit`, for rain in each of `areas` of `win` (pure
    // green pixels or, with `any_colour`, lit ones of any colour), then takes
    // a few looks at each a frame or more apart, timed from when the saver
    // started: the looks at each area in turn, or none if no rain came.
    std::vector<std::vector<Frame>> LooksAtAreas(Window win, const std::vector<Area> &areas,
                                                 milliseconds &elapsed,
                                                 milliseconds limit = milliseconds(10000),
                                                 bool any_colour = false)
    {
        const auto started = Clock::now();
        std::vector<std::vector<Frame>> looks(areas.size());
        const auto look = [&] {
            for (size_t i = 0; i < areas.size(); ++i) {
                const Area &a = areas[i];
                Frame frame;
                if (Grab(Dpy(), win, frame, a.left, a.top, a.width, a.height)) {
                    looks[i].push_back(frame);
                }
            }
        };
        const auto rained = [&] {
            for (size_t i = 0; i < areas.size(); ++i) {
                if (looks[i].empty()) {
                    return false;
                }
                const RainStats rain = MeasureRain(looks[i].back());
                if ((any_colour ? rain.lit : rain.fade) < kSomeGreen) {
                    return false;
                }
            }
            return true;
        };
        const bool drawn = WaitUntil(
            [&] {
                if (program_.HasExited()) {
                    return true;
                }
                looks.assign(areas.size(), {});
                look();
                return rained();
            },
            Scaled(limit));
        EXPECT_TRUE(drawn && program_.Running())
            << "no rain in the window; saver " << program_.DescribeEnd() << ", stderr "
            << program_.Stderr();
        if (!drawn || !program_.Running()) {
            return {};
        }
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(Scaled(milliseconds(100)));
            look();
        }
        elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
        if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
            // A parameter's name follows a slash.
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(name.begin(), name.end(), '/', '-');
            for (size_t i = 0; i < looks.size(); ++i) {
                const std::string area = looks.size() > 1 ? "-" + std::to_string(i) : "";
                SavePpm(looks[i].back(), std::string(dir) + "/e2e-saver-" + name + area + ".ppm");
            }
        }
        return looks;
    }

    // The looks of LooksAtAreas at `width` x `height` of `win` from its corner.
    std::vector<Frame> LooksAtRain(Window win, int width, int height, milliseconds &elapsed,
                                   milliseconds limit = milliseconds(10000),
                                   bool any_colour = false)
    {
        auto looks = LooksAtAreas(win, {{0, 0, width, height}}, elapsed, limit, any_colour);
        return looks.empty() ? std::vector<Frame>() : looks[0];
    }

    void ExpectEndsOnSigterm()
    {
        kill(program_.Pid(), SIGTERM);
        ExpectCleanExit(Scaled(milliseconds(5000)));
    }
};

TEST_F(SaverTest, DrawsTheReferenceRainOnTheRootWindow)
{
    StartSaver({"--root"});
    Display *dpy = Dpy();
    const int width = DisplayWidth(dpy, DefaultScreen(dpy));
    const int height = DisplayHeight(dpy, DefaultScreen(dpy));
    milliseconds elapsed{0};
    const auto shots = LooksAtRain(DefaultRootWindow(dpy), width, height, elapsed);
    ExpectReferenceAtSomeTick(shots, elapsed, false);
    EXPECT_EQ(FindWindow(), 0ul) << "a window of its own besides the root window";
    ExpectEndsOnSigterm();
}

// A desktop that scales says so in the X resources (Xft.dpi), and the
// saver's glyphs follow it: twice 96 dots an inch, twice 16 points.
TEST_F(SaverTest, GlyphsFollowTheDesktopsScale)
{
    Display *dpy = Dpy();
    const Window root = DefaultRootWindow(dpy);
    static const char kResources[] = "Xft.dpi:\t192\n";
    XChangeProperty(dpy, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(kResources), sizeof kResources - 1);
    XSync(dpy, False);
    StartSaver({"--root"});
    milliseconds elapsed{0};
    const auto shots = LooksAtRain(root, DisplayWidth(dpy, DefaultScreen(dpy)),
                                   DisplayHeight(dpy, DefaultScreen(dpy)), elapsed);
    XDeleteProperty(dpy, root, XA_RESOURCE_MANAGER);
    XSync(dpy, False);
    RainSettings settings;
    RainSettings_Default(&settings, 0);
    ExpectReferenceAtSomeTick(shots, elapsed, false, &settings, 32);
    ExpectEndsOnSigterm();
}

// Only what a tick changed is sent to the screen, so what another window
// covered has to be painted again when it goes: the server fills it with the
// window's background, which between the columns would stay.
TEST_F(SaverTest, PaintsAgainWhatAWindowCovered)
{
    const auto started = Clock::now();
    Display *dpy = Dpy();
    const Window root = DefaultRootWindow(dpy);
    const unsigned long red = 0xFF0000;  // a colour the rain never has
    const Window win = XCreateSimpleWindow(dpy, root, 100, 50, 640, 480, 0, 0, red);
    XMapWindow(dpy, win);
    XSync(dpy, False);
    StartSaver({"-window-id", std::to_string(win)});
    milliseconds elapsed{0};
    ASSERT_FALSE(LooksAtRain(win, 640, 480, elapsed).empty());

    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    const Window cover = XCreateWindow(dpy, root, 0, 0, 800, 600, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    std::this_thread::sleep_for(milliseconds(300));
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    std::this_thread::sleep_for(milliseconds(300));

    const auto shots = LooksAtRain(win, 640, 480, elapsed);
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(MeasureRain(shots.back()).off_colour, 0) << "the window's red background is left";
    elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    const RainSettings placed = PlacedAt(100, 50);
    ExpectReferenceAtSomeTick(shots, elapsed, false, &placed);
    ExpectEndsOnSigterm();
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
}

// The picture changes only on a tick: the saver presents once a tick, never
// between ticks, and sleeps in between.
TEST_F(SaverTest, PresentsOncePerTick)
{
    EnvChanges env = ProgramEnv();
    std::string path, error;
    ASSERT_TRUE(AddProbe(env, path, error)) << error;
    StartSaver({"--root"}, env);
    Display *dpy = Dpy();
    milliseconds elapsed{0};
    LooksAtRain(DefaultRootWindow(dpy), DisplayWidth(dpy, DefaultScreen(dpy)),
                DisplayHeight(dpy, DefaultScreen(dpy)), elapsed);
    std::this_thread::sleep_for(milliseconds(3000));
    ExpectEndsOnSigterm();
    const ProbeTrace trace = ReadTrace(path);
    unlink(path.c_str());

    ASSERT_GE(trace.frames.size(), 30u) << "fewer than 10 frames a second";
    const TickFrame &first = trace.frames.front();
    const TickFrame &last = trace.frames.back();
    // Every present ran the clock: the probe numbers all presents, and only
    // those that ran a tick are in the trace. So there are no more presents
    // than ticks, and none between them.
    EXPECT_EQ(last.number - first.number + 1, static_cast<long>(trace.frames.size()))
        << "presents without a tick";
}

// How xscreensaver names its window, and how a person may.
struct Handed {
    const char *name;
    bool in_environment;  // XSCREENSAVER_WINDOW in hex, else -window-id in decimal
    bool window_goes;     // the window is destroyed under it, else SIGTERM
};

void PrintTo(const Handed &row, std::ostream *out)
{
    *out << row.name;
}

class HandedWindowTest : public SaverTest, public ::testing::WithParamInterface<Handed>
{
};

TEST_P(HandedWindowTest, DrawsTheReferenceRainFollowsItsSizeAndEnds)
{
    Display *dpy = Dpy();
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 100, 50, 640, 480, 0, 0, 0);
    XMapWindow(dpy, win);
    XSync(dpy, False);

    EnvChanges env = ProgramEnv();
    std::vector<std::string> args;
    if (GetParam().in_environment) {
        char hex[32];
        snprintf(hex, sizeof hex, "0x%lX", win);
        env["XSCREENSAVER_WINDOW"] = std::string(hex);
        args = {"--root"};  // as xscreensaver starts it: the window it names wins
    } else {
        args = {"-window-id", std::to_string(win)};
    }
    StartSaver(args, env);
    milliseconds elapsed{0};
    const auto shots = LooksAtRain(win, 640, 480, elapsed);
    const RainSettings placed = PlacedAt(100, 50);
    ExpectReferenceAtSomeTick(shots, elapsed, false, &placed);

    // Grown, the window fills with rain to its new edges: columns lit past
    // the old width.
    XResizeWindow(dpy, win, 960, 720);
    XSync(dpy, False);
    Frame frame;
    RainStats rain;
    WaitUntil(
        [&] {
            if (Grab(dpy, win, frame, 0, 0, 960, 720)) {
                rain = MeasureRain(frame);
            }
            return rain.lit_columns > 64 || program_.HasExited();
        },
        Scaled(milliseconds(10000)));
    EXPECT_GT(rain.lit_columns, 64) << "the rain stayed 640 pixels wide";
    EXPECT_EQ(rain.off_colour, 0);

    if (GetParam().window_goes) {
        XDestroyWindow(dpy, win);
        XSync(dpy, False);
        ExpectCleanExit(Scaled(milliseconds(5000)));
    } else {
        ExpectEndsOnSigterm();
        XDestroyWindow(dpy, win);
        XSync(dpy, False);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, HandedWindowTest,
                         ::testing::Values(Handed{"XscreensaverWindow", true, false},
                                           Handed{"WindowIdArgument", false, false},
                                           Handed{"WindowDestroyed", true, true}),
                         [](const auto &row) { return std::string(row.param.name); });

// MATE's preferences show the hack in a 480 x 300 window, named the way
// xscreensaver names its own and with --root all the same, in an environment
// cut down to what MATE's saver keeps.
TEST_F(SaverTest, DrawsTheReferenceRainInAPreviewWithOnlyWhatMateKeeps)
{
    Display *dpy = Dpy();
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 480, 300, 0, 0, 0);
    XMapWindow(dpy, win);
    XSync(dpy, False);
    char hex[32];
    snprintf(hex, sizeof hex, "0x%lX", win);
    const char *path = getenv("PATH");
    std::string error;
    ASSERT_TRUE(
        program_.Start({"/usr/bin/env", "-i", "DISPLAY=" + DisplayName(), "HOME=/nonexistent",
                        "PATH=" + std::string(path ? path : "/usr/bin:/bin"), "LANG=C.UTF-8",
                        "XSCREENSAVER_WINDOW=" + std::string(hex), SaverPath(), "--root"},
                       {}, error))
        << error;
    milliseconds elapsed{0};
    const auto shots = LooksAtRain(win, 480, 300, elapsed);
    ExpectReferenceAtSomeTick(shots, elapsed, false);
    EXPECT_EQ(program_.Stderr(), "");
    ExpectEndsOnSigterm();
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
}

// MATE's saver passes a hack's settings on only when the same command line
// with --help ends with 0: nothing beside it may turn it into a refusal.
TEST_F(SaverTest, HelpEndsWith0WhateverStandsBesideIt)
{
    const std::vector<std::vector<std::string>> lines = {
        {"--help"},
        {"-h"},
        {"--root", "--color", "amber", "--help"},
        {"--help", "--speed", "1000"},
        {"--charset", "runes", "--help"},
        {"-fps", "--help"},
        {"-window-id", "12abc", "-h"},
        {"--chars", "--help"},
    };
    for (const auto &args : lines) {
        std::string said;
        for (const auto &arg : args) {
            said += " " + arg;
        }
        SCOPED_TRACE("tevrin-saver" + said);
        Process help;
        std::vector<std::string> argv = {SaverPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(help.Start(argv, ProgramEnv(), error)) << error;
        ASSERT_TRUE(help.WaitForExit(Scaled(milliseconds(5000)))) << "it kept running";
        EXPECT_TRUE(help.ExitedWith(0)) << help.DescribeEnd() << ": " << help.Stderr();
        EXPECT_EQ(help.Stdout().rfind("Usage: tevrin-saver", 0), 0u) << help.Stdout();
        EXPECT_EQ(help.Stderr(), "");
    }
}

// What names no window to draw into, and calls that fail on the way.
struct Refusal {
    const char *name;
    std::vector<std::string> args;
    const char *env_window;  // XSCREENSAVER_WINDOW, or none
    const char *says;
    const char *fail_call = nullptr;  // broken by the preload library
    int fail_at = 1;                  // which call of it fails
};

void PrintTo(const Refusal &row, std::ostream *out)
{
    *out << row.name;
}

class RefusalTest : public SaverTest, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(RefusalTest, LogsOneLineAndExitsWith1)
{
    const Refusal &r = GetParam();
    EnvChanges env = ProgramEnv();
    if (r.env_window) {
        env["XSCREENSAVER_WINDOW"] = std::string(r.env_window);
    }
    if (r.fail_call) {
        ASSERT_TRUE(AddFailure(env, r.fail_call, r.fail_at)) << "FAIL_PRELOAD is not set";
    }
    StartSaver(r.args, env);
    ASSERT_TRUE(program_.WaitForExit(Scaled(milliseconds(5000)))) << "it kept running";
    EXPECT_TRUE(program_.ExitedWith(1)) << program_.DescribeEnd();
    const std::string said = program_.Stderr();
    EXPECT_NE(said.find(r.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        Refusal{"NotANumber", {"-window-id", "12abc"}, nullptr, "Not a window id: \"12abc\""},
        Refusal{"Negative", {"-window-id", "-5"}, nullptr, "Not a window id: \"-5\""},
        Refusal{"PastThirtyTwoBits", {}, "0x100000000", "Not a window id: \"0x100000000\""},
        Refusal{"NoSuchWindow", {}, "0x7FFFFFF", "No window has the id 0x7ffffff"},
        Refusal{"NoSuchWindowGiven",
                {"--root", "-window-id", "4242"},
                nullptr,
                "No window has the id 0x1092"},
        Refusal{"UnknownArgument", {"-fps"}, nullptr, "Unknown argument \"-fps\""},
        Refusal{"IdMissing", {"-window-id"}, nullptr, "Unknown argument \"-window-id\""},
        Refusal{"NoFont",
                {"--root"},
                nullptr,
                "Could not make the rain: injected failure",
                "TTF_OpenFontIndexRW"},
        Refusal{"NoWindowPixels",
                {"--root"},
                nullptr,
                "Could not make the rain: injected failure",
                "SDL_GetWindowSurface"},
        // Lost after the start, as a window's pixels can be when it changes
        // size: the end is a failure too.
        Refusal{"WindowPixelsLost",
                {"--root"},
                nullptr,
                "Could not make the rain: injected failure",
                "SDL_GetWindowSurface",
                2}),
    [](const auto &row) { return std::string(row.param.name); });

// Input sent to the saver's own full-screen window, and whether it ends it.
struct Nudge {
    const char *name;
    int dx;       // pointer move from where it was at the start, in pixels
    bool key;     // a key press and release
    bool button;  // a button press and release
    bool ends_it;
};

void PrintTo(const Nudge &row, std::ostream *out)
{
    *out << row.name;
}

class OwnWindowTest : public SaverTest, public ::testing::WithParamInterface<Nudge>
{
};

TEST_P(OwnWindowTest, CoversTheScreenAndEndsOnlyOnRealInput)
{
    Display *dpy = Dpy();
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor))
        << "the X server lacks XTEST";
    const int width = DisplayWidth(dpy, DefaultScreen(dpy));
    const int height = DisplayHeight(dpy, DefaultScreen(dpy));
    XTestFakeMotionEvent(dpy, -1, width / 2, height / 2, CurrentTime);
    XSync(dpy, False);

    StartSaver({});
    WaitForWindow();
    if (HasFatalFailure()) {
        return;
    }
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(dpy, window_, &attrs));
    EXPECT_EQ(attrs.width, width);
    EXPECT_EQ(attrs.height, height);
    int x = -1, y = -1;
    Window child;
    XTranslateCoordinates(dpy, window_, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    milliseconds elapsed{0};
    LooksAtRain(window_, width, height, elapsed);

    const Nudge &n = GetParam();
    if (n.dx) {
        XTestFakeMotionEvent(dpy, -1, width / 2 + n.dx, height / 2, CurrentTime);
    }
    if (n.key) {
        const KeyCode space = XKeysymToKeycode(dpy, XStringToKeysym("space"));
        XTestFakeKeyEvent(dpy, space, True, CurrentTime);
        XTestFakeKeyEvent(dpy, space, False, CurrentTime);
    }
    if (n.button) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XSync(dpy, False);
    if (n.ends_it) {
        ExpectCleanExit(Scaled(milliseconds(1000)));
    } else {
        EXPECT_FALSE(program_.WaitForExit(Scaled(milliseconds(1000))))
            << "it ended: " << program_.DescribeEnd();
        ExpectEndsOnSigterm();
    }
}

INSTANTIATE_TEST_SUITE_P(Input, OwnWindowTest,
                         ::testing::Values(Nudge{"KeyPress", 0, true, false, true},
                                           Nudge{"ButtonPress", 0, false, true, true},
                                           Nudge{"Move50Pixels", 50, false, false, true},
                                           Nudge{"Move1Pixel", 1, false, false, false}),
                         [](const auto &row) { return std::string(row.param.name); });

// Settings on the saver's command line, and what they make of the rain,
// written out by hand.
struct Chosen {
    const char *name;
    std::vector<std::string> args;
    std::array<unsigned char, 3> color;
    int speed;
    int density;
    int size;  // 0: the display's
    RainCharset charset;
    std::vector<uint32_t> chars;
    int glow = 0;
};

void PrintTo(const Chosen &row, std::ostream *out)
{
    *out << row.name;
}

RainSettings SettingsOf(const Chosen &row)
{
    RainSettings settings;
    RainSettings_Default(&settings, row.size);
    std::copy(row.color.begin(), row.color.end(), settings.color);
    settings.speed = row.speed;
    settings.density = row.density;
    settings.charset = row.charset;
    std::copy(row.chars.begin(), row.chars.end(), settings.chars);
    settings.char_count = static_cast<int>(row.chars.size());
    settings.glow = row.glow;
    return settings;
}

class SaverSettingsTest : public SaverTest, public ::testing::WithParamInterface<Chosen>
{
};

TEST_P(SaverSettingsTest, DrawsTheReferenceRainWithThemOnTheRootWindow)
{
    StartSaver(GetParam().args);
    Display *dpy = Dpy();
    const int width = DisplayWidth(dpy, DefaultScreen(dpy));
    const int height = DisplayHeight(dpy, DefaultScreen(dpy));
    milliseconds elapsed{0};
    const auto shots =
        LooksAtRain(DefaultRootWindow(dpy), width, height, elapsed, milliseconds(10000), true);
    const RainSettings settings = SettingsOf(GetParam());
    // Our server has no Xft.dpi: the display's size is the unscaled one.
    ExpectReferenceAtSomeTick(shots, elapsed, false, &settings,
                              RainSettings_Points(&settings, 1.0f));
    ExpectEndsOnSigterm();
}

// Sizes whose glyphs fill their cells exactly: where a glyph is scaled into
// its cell (at 24 points), a GPU rounds a sample that lands between two
// texels by where the cell lies, which the saver's own painting does not
// follow.
INSTANTIATE_TEST_SUITE_P(Rows, SaverSettingsTest,
                         ::testing::Values(Chosen{"AmberHexAt20Points",
                                                  {"--root", "--color", "amber", "--charset", "hex",
                                                   "--size", "20"},
                                                  {0xff, 0xb0, 0x00},
                                                  30,
                                                  100,
                                                  20,
                                                  RAIN_CHARSET_HEX,
                                                  {}},
                                           Chosen{"OwnCharactersSparseFastInAColourOfItsOwn",
                                                  {"--root", "--chars=\u00A5$\u20AC",
                                                   "--density=40", "--speed=60", "--color=#3366ff"},
                                                  {0x33, 0x66, 0xff},
                                                  60,
                                                  40,
                                                  0,
                                                  RAIN_CHARSET_ASCII,
                                                  {0xA5, '$', 0x20AC}},
                                           Chosen{"FilmGlowingAt60",
                                                  {"--root", "--charset", "film", "--glow", "60"},
                                                  {0x00, 0xff, 0x00},
                                                  30,
                                                  100,
                                                  0,
                                                  RAIN_CHARSET_FILM,
                                                  {},
                                                  60}),
                         [](const auto &row) { return std::string(row.param.name); });

// Decodes the five entities XML predefines.
std::string XmlText(std::string text)
{
    static const std::pair<const char *, const char *> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto &[entity, plain] : kEntities) {
        for (size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + 1)) {
            text.replace(at, strlen(entity), plain);
        }
    }
    return text;
}

// Splits an argument of the settings dialog into words, with `value` for its %.
std::vector<std::string> Words(const std::string &arg, const std::string &value)
{
    std::vector<std::string> words;
    std::istringstream in(arg);
    for (std::string word; in >> word;) {
        const size_t at = word.find('%');
        words.push_back(at == std::string::npos ? word : word.replace(at, 1, value));
    }
    return words;
}

// What xscreensaver's settings dialog may send for the controls a hack's
// entry declares: each choice of a list, each state of a check box, each
// slider at both ends and a text field holding `text`. Each as its words.
std::vector<std::vector<std::string>> DialogArguments(const std::string &xml,
                                                      const std::string &text)
{
    std::vector<std::vector<std::string>> arguments;
    // Enough of XML for a hack's entry: elements whose attributes are all
    // name="value". (std::regex here trips GCC's warnings in the sanitizer
    // build.)
    for (size_t open = xml.find('<'); open != std::string::npos; open = xml.find('<', open + 1)) {
        const size_t close = xml.find('>', open);
        if (close == std::string::npos) {
            break;
        }
        const std::string tag = xml.substr(open + 1, close - open - 1);
        size_t length = 0;
        while (length < tag.size() && tag[length] >= 'a' && tag[length] <= 'z') {
            length++;
        }
        std::map<std::string, std::string> a;
        for (size_t eq = tag.find("=\"", length); eq != std::string::npos;) {
            const size_t from = tag.find_last_of(" \t\r\n", eq) + 1;
            const size_t end = tag.find('"', eq + 2);
            if (end == std::string::npos) {
                break;
            }
            a[tag.substr(from, eq - from)] = XmlText(tag.substr(eq + 2, end - eq - 2));
            eq = tag.find("=\"", end + 1);
        }
        const std::string name = tag.substr(0, length);
        if (name == "number") {
            arguments.push_back(Words(a["arg"], a["low"]));
            arguments.push_back(Words(a["arg"], a["high"]));
        } else if (name == "string") {
            arguments.push_back(Words(a["arg"], text));
        } else if (name == "option" || name == "boolean") {
            for (const char *state : {"arg-set", "arg-unset"}) {
                if (a.count(state)) {
                    arguments.push_back(Words(a[state], ""));
                }
            }
        }
    }
    return arguments;
}

// The saver's entry for the settings dialog offers it nothing it refuses: it
// starts with each argument the dialog may send.
TEST_F(SaverTest, StartsWithEachArgumentItsSettingsDialogSends)
{
    const char *path = getenv("TEVRIN_SAVER_XML");
    ASSERT_NE(path, nullptr) << "TEVRIN_SAVER_XML is not set";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::stringstream xml;
    xml << in.rdbuf();
    const auto arguments = DialogArguments(xml.str(), "\u00A5$\u20AC");
    ASSERT_FALSE(arguments.empty()) << "no controls in " << path;

    Display *dpy = Dpy();
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(dpy, win);
    XSync(dpy, False);
    for (const auto &words : arguments) {
        std::string said;
        for (const auto &word : words) {
            said += " " + word;
        }
        SCOPED_TRACE("with" + said);
        EnvChanges env = ProgramEnv();
        std::string trace, error;
        ASSERT_TRUE(AddProbe(env, trace, error)) << error;
        std::vector<std::string> args = {"-window-id", std::to_string(win)};
        args.insert(args.end(), words.begin(), words.end());
        StartSaver(args, env);
        // Started: it has drawn a tick and runs on.
        const bool ticked =
            WaitUntil([&] { return program_.HasExited() || !ReadTrace(trace).frames.empty(); },
                      Scaled(milliseconds(10000)));
        unlink(trace.c_str());
        EXPECT_TRUE(ticked && program_.Running())
            << "saver " << program_.DescribeEnd() << ", stderr " << program_.Stderr();
        if (program_.Running()) {
            ExpectEndsOnSigterm();
        }
    }
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
}

// xscreensaver refuses to start hacks as root: it and its commands run as
// this user.
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

class XscreensaverTest : public SaverTest
{
  protected:
    void SetUp() override
    {
        hack_ = InstalledHack();
        if (hack_.empty()) {
            GTEST_SKIP()
                << "set TEVRIN_XSCREENSAVER_HACK to the installed hack (scripts/package-ci)";
        }
        SaverTest::SetUp();
        char dir[] = "/tmp/tevrin-xscreensaver-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home_ = dir;
        chmod(dir, 0777);
    }

    void TearDown() override
    {
        if (!home_.empty()) {
            (void)system(("rm -rf " + home_).c_str());
        }
    }

    static std::string InstalledHack()
    {
        const char *hack = getenv("TEVRIN_XSCREENSAVER_HACK");
        return hack ? hack : "";
    }

    // The hack by its name alone: xscreensaver finds it where it was
    // installed, as it finds its own.
    std::string Name() const
    {
        return hack_.substr(hack_.rfind('/') + 1);
    }

    // Writes the user's settings, with `program`, a hack's command line, as
    // the only one xscreensaver runs.
    void WriteSettings(const std::string &program)
    {
        {
            std::ofstream settings(home_ + "/.xscreensaver");
            settings << "mode: one\nselected: 0\nfade: False\nunfade: False\nlock: False\n"
                     << "splash: False\ntimeout: 0:30:00\nprograms: " << program << " \\n\n";
        }
        chmod((home_ + "/.xscreensaver").c_str(), 0644);
    }

    // Starts xscreensaver with `program` as its hack and waits until it
    // answers. Xvfb now and then turns away a client that connects just as
    // another does, here the command that asks whether it is up: one that
    // could not open the display is started again.
    void StartXscreensaver(const std::string &program)
    {
        ASSERT_EQ(HacksRunning(), 0) << "a hack is running already";
        WriteSettings(program);
        std::vector<std::string> argv = kAsNobody;
        argv.insert(argv.end(), {"/usr/bin/env", "HOME=" + home_, "/usr/bin/xscreensaver",
                                 "-no-splash", "-verbose"});
        for (int attempt = 1; attempt <= 3; attempt++) {
            std::string error;
            ASSERT_TRUE(program_.Start(argv, ProgramEnv(), error)) << error;
            if (WaitUntil([&] { return program_.HasExited() || Command("-version"); },
                          Scaled(milliseconds(10000))) &&
                program_.Running()) {
                return;
            }
            if (program_.Stderr().find("can't open display") == std::string::npos) {
                break;
            }
            program_.Stop(SIGTERM, milliseconds(5000));
        }
        FAIL() << "xscreensaver did not answer; " << program_.DescribeEnd() << ": "
               << program_.Stderr();
    }

    // Runs xscreensaver-command with `verb` as its user; true if it succeeded.
    bool Command(const std::string &verb)
    {
        std::vector<std::string> argv = kAsNobody;
        argv.insert(argv.end(),
                    {"/usr/bin/env", "HOME=" + home_, "/usr/bin/xscreensaver-command", verb});
        Process command;
        std::string error;
        return command.Start(argv, ProgramEnv(), error) &&
               command.WaitForExit(Scaled(milliseconds(5000))) && command.ExitedWith(0);
    }

    // How many processes of the hack run as xscreensaver's user.
    int HacksRunning()
    {
        FILE *pgrep = popen(("pgrep -c -u 65534 -x '" + Name() + "'").c_str(), "r");
        int count = -1;
        if (pgrep) {
            if (fscanf(pgrep, "%d", &count) != 1) {
                count = -1;
            }
            pclose(pgrep);
        }
        return count;
    }

    // Looks at the rain on the screen, in each of `areas`, as xscreensaver
    // shows it once activated.
    std::vector<std::vector<Frame>> ActivateAndLook(const std::vector<Area> &areas,
                                                    milliseconds &elapsed, bool any_colour)
    {
        EXPECT_TRUE(Command("-activate"));
        // xscreensaver starts its hacks niced, and llvmpipe compiles its
        // shaders first: on a busy machine the first frame takes a while.
        return LooksAtAreas(DefaultRootWindow(Dpy()), areas, elapsed, milliseconds(40000),
                            any_colour);
    }

    // The hack run with `options` on its line, as the settings dialog writes
    // it, draws the reference drawing with `settings` at the unscaled size.
    void ExpectDrawnWith(const std::string &options, const RainSettings &settings)
    {
        ASSERT_NO_FATAL_FAILURE(StartXscreensaver(Name() + " --root " + options));
        milliseconds elapsed{0};
        const auto looks = ActivateAndLook({Screen()}, elapsed, true);
        EXPECT_EQ(HacksRunning(), 1) << "xscreensaver: " << program_.Stderr();
        ASSERT_EQ(looks.size(), 1u);
        ExpectReferenceAtSomeTick(looks[0], elapsed, false, &settings, RAIN_POINTS);
        DeactivateAndStop();
    }

    // Deactivated, xscreensaver ends its hacks; then it is ended too.
    void DeactivateAndStop()
    {
        EXPECT_TRUE(Command("-deactivate"));
        EXPECT_TRUE(WaitUntil([&] { return HacksRunning() == 0; }, Scaled(milliseconds(5000))))
            << "the hack outlived -deactivate";
        program_.Stop(SIGTERM, milliseconds(5000));
    }

    Area Screen()
    {
        return {0, 0, DisplayWidth(Dpy(), DefaultScreen(Dpy())),
                DisplayHeight(Dpy(), DefaultScreen(Dpy()))};
    }

    std::string hack_;
    std::string home_;
};

TEST_F(XscreensaverTest, RunsTheInstalledHackAndStopsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartXscreensaver(Name() + " --root"));
    milliseconds elapsed{0};
    const auto looks = ActivateAndLook({Screen()}, elapsed, false);
    EXPECT_EQ(HacksRunning(), 1) << "xscreensaver: " << program_.Stderr();
    ASSERT_EQ(looks.size(), 1u);
    ExpectReferenceAtSomeTick(looks[0], elapsed, false);
    DeactivateAndStop();
}

// The settings of a hack's command line in the user's settings, as the
// settings dialog writes them there, reach the saver.
TEST_F(XscreensaverTest, PassesOnTheSettingsOfItsProgramsLine)
{
    RainSettings settings;
    RainSettings_Default(&settings, 0);
    settings.color[0] = 0xff, settings.color[1] = 0xb0, settings.color[2] = 0x00;
    settings.speed = 20;
    ExpectDrawnWith("--color amber --speed 20", settings);
}

// With a glow at its brightest, halos and all.
TEST_F(XscreensaverTest, GlowsAsTheLineAsks)
{
    RainSettings settings;
    RainSettings_Default(&settings, 0);
    settings.color[0] = 0xff, settings.color[1] = 0x00, settings.color[2] = 0xff;
    settings.glow = 100;
    ExpectDrawnWith("--glow 100 --color magenta", settings);
}

// The settings dialog reads the installed entry without a complaint, and sets
// its controls from a command line that moves every one of them from its
// default: written back, the line is the same.
TEST_F(XscreensaverTest, SettingsDialogReadsEveryControlBackFromTheLine)
{
    // In the entry's order, which is the order the dialog writes them in. The
    // settings file drops the backslash before the dollar sign, which the
    // dialog puts back when it writes the line anew from its controls: only
    // that line can be the same as this one.
    const std::string line = Name() +
                             " --root --speed 20 --density 50 --glow 40 --size 16 --size 40"
                             " --color amber --charset hex --chars \"ab\\$c\"";
    WriteSettings(line);
    std::vector<std::string> argv = kAsNobody;
    argv.insert(argv.end(),
                {"/usr/bin/env", "HOME=" + home_, "/usr/bin/xscreensaver-settings", "--debug"});
    std::string error;
    ASSERT_TRUE(program_.Start(argv, ProgramEnv(), error)) << error;
    const std::string reading = "reading /usr/share/xscreensaver/config/" + Name() + ".xml";
    const std::string written = "scheduling preview \"" + line + "\"\n";
    std::string said;
    const bool same = WaitUntil(
        [&] {
            said = program_.Stderr();
            const size_t read = said.find(reading);
            return read != std::string::npos && said.find(written, read) != std::string::npos;
        },
        Scaled(milliseconds(20000)));
    program_.Stop(SIGTERM, milliseconds(5000));
    said = program_.Stderr();
    EXPECT_NE(said.find(reading), std::string::npos) << said;
    EXPECT_TRUE(same) << "the line written from the controls is not the one read; " << said;
    EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
    EXPECT_EQ(said.find(Name() + ".xml:"), std::string::npos) << said;
    EXPECT_TRUE(WaitUntil([&] { return HacksRunning() == 0; }, Scaled(milliseconds(5000))))
        << "the dialog's preview outlived it";
}

// Two monitors side by side on one screen, as xrandr makes of a wide one:
// xscreensaver runs a hack on each.
class XscreensaverTwoMonitorTest : public XscreensaverTest
{
  public:
    static void SetUpTestSuite()
    {
        if (InstalledHack().empty()) {
            return;
        }
        // Without -noreset the monitors go when the last client leaves.
        StartServer("2560x1024x24", {"-noreset"});
        if (!Dpy()) {
            return;
        }
        for (const char *monitor :
             {"LEFT 1280/338x1024/270+0+0 screen", "RIGHT 1280/338x1024/270+1280+0 none"}) {
            std::vector<std::string> argv = {"/usr/bin/xrandr", "--setmonitor"};
            std::istringstream words(monitor);
            for (std::string word; words >> word;) {
                argv.push_back(word);
            }
            Process xrandr;
            std::string error;
            if (!xrandr.Start(argv, ProgramEnv(), error) ||
                !xrandr.WaitForExit(milliseconds(10000)) || !xrandr.ExitedWith(0)) {
                FailSetup("xrandr --setmonitor " + std::string(monitor) + ": " + error +
                          xrandr.DescribeEnd() + " " + xrandr.Stderr());
                return;
            }
        }
    }
};

TEST_F(XscreensaverTwoMonitorTest, GivesEachMonitorARainOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartXscreensaver(Name() + " --root"));
    milliseconds elapsed{0};
    const auto looks = ActivateAndLook({{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}}, elapsed, false);
    EXPECT_EQ(HacksRunning(), 2) << "xscreensaver: " << program_.Stderr();
    ASSERT_EQ(looks.size(), 2u);
    // The first monitor's window lies at the screen's origin: the rain there
    // is the one a single monitor shows. The second's starts from where its
    // window lies, x + 65536 y.
    ExpectReferenceAtSomeTick(looks[0], elapsed, false);
    const RainSettings second = PlacedAt(1280, 0);
    ExpectReferenceAtSomeTick(looks[1], elapsed, false, &second, RAIN_POINTS);
    DeactivateAndStop();
}

// MATE's saver as a MATE session runs it: a session bus of its own, its
// settings in dconf under a fresh home, the hack chosen as a theme by the
// name of its entry. It runs its hacks as the session's user, here root, in
// an environment cut down to the display, the home, the path, the language
// and the bus.
class MateSaverTest : public XscreensaverTest
{
  protected:
    void SetUp() override
    {
        XscreensaverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(access("/usr/bin/mate-screensaver", X_OK), 0) << "mate-screensaver is missing";
        const std::string runtime = home_ + "/runtime";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        env_ = ProgramEnv();
        env_["HOME"] = home_;
        env_["XDG_RUNTIME_DIR"] = runtime;
        env_["XDG_CURRENT_DESKTOP"] = std::string("MATE");
        env_["XDG_CONFIG_HOME"] = std::nullopt;
        env_["XDG_DATA_HOME"] = std::nullopt;
        // The session's one program says where the bus is and who it is,
        // and sleeps until it is ended, which ends the bus. The services
        // the bus starts, dconf's among them, keep the session's home.
        std::string error;
        ASSERT_TRUE(session_.Start({"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
                                    "echo \"$$ $DBUS_SESSION_BUS_ADDRESS\"; exec sleep 3600"},
                                   env_, error))
            << error;
        std::string address;
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::istringstream said(session_.Stdout());
                return static_cast<bool>(said >> session_pid_ >> address) || session_.HasExited();
            },
            milliseconds(10000)))
            << "no session bus: " << session_.DescribeEnd() << " " << session_.Stderr();
        env_["DBUS_SESSION_BUS_ADDRESS"] = address;
        ASSERT_TRUE(
            Run({"/usr/bin/gsettings", "set", "org.mate.screensaver", "lock-enabled", "false"}));
        ASSERT_TRUE(Run({"/usr/bin/gsettings", "set", "org.mate.screensaver", "mode", "single"}));
    }

    void TearDown() override
    {
        program_.Stop(SIGTERM, milliseconds(5000));
        if (session_pid_ > 0) {
            kill(session_pid_, SIGTERM);
            session_.WaitForExit(milliseconds(5000));
        }
        XscreensaverTest::TearDown();
    }

    // Runs `argv` in the session; true when it ends with 0.
    bool Run(const std::vector<std::string> &argv)
    {
        Process command;
        std::string error;
        const bool ok = command.Start(argv, env_, error) &&
                        command.WaitForExit(Scaled(milliseconds(10000))) && command.ExitedWith(0);
        EXPECT_TRUE(ok) << argv[0] << " " << argv.back() << ": " << error << command.DescribeEnd()
                        << " " << command.Stderr();
        return ok;
    }

    bool Command(const std::string &verb)
    {
        return Run({"/usr/bin/mate-screensaver-command", verb});
    }

    // Makes the theme of the entry named `entry` the one the saver shows.
    void Choose(const std::string &entry)
    {
        ASSERT_TRUE(Run({"/usr/bin/gsettings", "set", "org.mate.screensaver", "themes",
                         "['screensavers-" + entry + "']"}));
    }

    // Makes a user's copy of the installed entry, named with `suffix` and
    // with `settings` on its Exec line, the theme the saver shows.
    void ChooseCopy(const std::string &suffix, const std::string &settings)
    {
        std::ifstream in("/usr/share/applications/screensavers/" + Name() + ".desktop");
        ASSERT_TRUE(in) << "the entry is not installed";
        const std::string dir = home_ + "/.local/share/applications/screensavers";
        ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
        {
            std::ofstream copy(dir + "/" + Name() + "-" + suffix + ".desktop");
            for (std::string line; std::getline(in, line);) {
                copy << line << (line.rfind("Exec=", 0) == 0 ? " " + settings + "\n" : "\n");
            }
        }
        ASSERT_NO_FATAL_FAILURE(Choose(Name() + "-" + suffix));
    }

    void StartSaverDaemon()
    {
        std::string error;
        ASSERT_TRUE(program_.Start({"/usr/bin/mate-screensaver", "--no-daemon"}, env_, error))
            << error;
        // Until it has taken its name on the bus, the command cannot reach it.
        ASSERT_TRUE(WaitUntil(
                        [&] {
                            Process query;
                            std::string ignored;
                            return program_.HasExited() ||
                                   (query.Start({"/usr/bin/mate-screensaver-command", "--query"},
                                                env_, ignored) &&
                                    query.WaitForExit(milliseconds(5000)) && query.ExitedWith(0));
                        },
                        Scaled(milliseconds(15000))) &&
                    program_.Running())
            << "mate-screensaver did not answer: " << program_.DescribeEnd() << " "
            << program_.Stderr();
    }

    // The hacks that `parent` runs.
    std::vector<pid_t> HacksOf(pid_t parent)
    {
        std::vector<pid_t> pids;
        FILE *pgrep =
            popen(("pgrep -P " + std::to_string(parent) + " -x '" + Name() + "'").c_str(), "r");
        if (pgrep) {
            for (int pid; fscanf(pgrep, "%d", &pid) == 1;) {
                pids.push_back(pid);
            }
            pclose(pgrep);
        }
        return pids;
    }

    // Process `pid`'s environment, a variable a line.
    static std::string EnvironmentOf(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::replace(text.begin(), text.end(), '\0', '\n');
        return text;
    }

    // The window the hack `pid` was named, or 0.
    static Window NamedWindow(pid_t pid)
    {
        const std::string env = "\n" + EnvironmentOf(pid);
        const std::string name = "\nXSCREENSAVER_WINDOW=";
        const size_t at = env.find(name);
        return at == std::string::npos ? 0 : strtoul(env.c_str() + at + name.size(), nullptr, 16);
    }

    // Activates the saver, looks at the screen and checks the one hack it
    // runs for the window it was named and what it was left of the
    // environment.
    std::vector<Frame> ActivateAndLook(milliseconds &elapsed, bool any_colour)
    {
        EXPECT_TRUE(Command("--activate"));
        auto looks = LooksAtAreas(DefaultRootWindow(Dpy()), {Screen()}, elapsed,
                                  milliseconds(40000), any_colour);
        const std::vector<pid_t> hacks = HacksOf(program_.Pid());
        EXPECT_EQ(hacks.size(), 1u) << "mate-screensaver: " << program_.Stderr();
        if (!hacks.empty()) {
            XWindowAttributes attrs;
            const Window named = NamedWindow(hacks[0]);
            EXPECT_TRUE(named != 0 && XGetWindowAttributes(Dpy(), named, &attrs) &&
                        attrs.width == Screen().width && attrs.height == Screen().height)
                << "not named a window over the screen:\n"
                << EnvironmentOf(hacks[0]);
            EXPECT_EQ(EnvironmentOf(hacks[0]).find("XDG_RUNTIME_DIR="), std::string::npos)
                << "the environment was not cut down as MATE does";
        }
        return looks.empty() ? std::vector<Frame>() : looks[0];
    }

    // Whether process `pid` runs, neither ended nor waiting to be reaped.
    static bool Alive(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t name_end = stat.rfind(')');
        return name_end != std::string::npos && stat.compare(name_end, 3, ") Z") != 0;
    }

    // Waits for each of `hacks` to end; true if they all did.
    bool AllEnd(const std::vector<pid_t> &hacks)
    {
        return WaitUntil(
            [&] {
                return std::none_of(hacks.begin(), hacks.end(),
                                    [](pid_t pid) { return Alive(pid); });
            },
            Scaled(milliseconds(5000)));
    }

    // Deactivated, the saver ends its hack. (Before the reference is drawn:
    // the saver takes the window that draws it for the user's return.)
    void Deactivate()
    {
        const std::vector<pid_t> hacks = HacksOf(program_.Pid());
        EXPECT_FALSE(hacks.empty());
        EXPECT_TRUE(Command("--deactivate"));
        EXPECT_TRUE(AllEnd(hacks)) << "the hack outlived --deactivate";
    }

    Process session_;
    pid_t session_pid_ = 0;
    EnvChanges env_;
};

TEST_F(MateSaverTest, RunsTheInstalledEntrysHackAndEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(Choose(Name()));
    ASSERT_NO_FATAL_FAILURE(StartSaverDaemon());
    milliseconds elapsed{0};
    const auto looks = ActivateAndLook(elapsed, false);
    Deactivate();
    ExpectReferenceAtSomeTick(looks, elapsed, false);
}

// A user's copy of the entry, with a setting on its Exec line.
TEST_F(MateSaverTest, PassesOnTheSettingsOfTheEntrysExecLine)
{
    ASSERT_NO_FATAL_FAILURE(ChooseCopy("amber", "--color amber"));
    ASSERT_NO_FATAL_FAILURE(StartSaverDaemon());
    milliseconds elapsed{0};
    const auto looks = ActivateAndLook(elapsed, true);
    RainSettings settings;
    RainSettings_Default(&settings, 0);
    settings.color[0] = 0xff, settings.color[1] = 0xb0, settings.color[2] = 0x00;
    Deactivate();
    ExpectReferenceAtSomeTick(looks, elapsed, false, &settings, RAIN_POINTS);
}

// The preferences show the chosen theme in their preview, a window of their
// own that the hack is named. The dialog may still be laying itself out when
// the hack starts, moving the window and changing its size under it (from
// 1 x 1, or 568 pixels wide, to 480 x 300): the hack follows the size, and the
// rain, seeded on the entry's line, does not depend on where the window was.
TEST_F(MateSaverTest, PreferencesPreviewTheHack)
{
    ASSERT_NO_FATAL_FAILURE(ChooseCopy("seeded", "--seed 7"));
    std::string error;
    ASSERT_TRUE(program_.Start({"/usr/bin/mate-screensaver-preferences"}, env_, error)) << error;
    std::vector<pid_t> hacks;
    ASSERT_TRUE(WaitUntil(
        [&] {
            hacks = HacksOf(program_.Pid());
            return !hacks.empty() || program_.HasExited();
        },
        Scaled(milliseconds(30000))))
        << "no preview; " << program_.DescribeEnd() << " " << program_.Stderr();
    ASSERT_FALSE(hacks.empty()) << program_.DescribeEnd() << " " << program_.Stderr();
    const auto started = Clock::now();
    const Window preview = NamedWindow(hacks[0]);
    ASSERT_NE(preview, 0u) << "no window named:\n" << EnvironmentOf(hacks[0]);
    // Settled: the same size for a second of looks.
    XWindowAttributes attrs{}, last{};
    int same = 0;
    const auto settled = [&] {
        if (!XGetWindowAttributes(Dpy(), preview, &attrs)) {
            return true;  // gone
        }
        same = attrs.width == last.width && attrs.height == last.height ? same + 1 : 0;
        last = attrs;
        std::this_thread::sleep_for(milliseconds(100));
        return same >= 10;
    };
    ASSERT_TRUE(WaitUntil(settled, Scaled(milliseconds(15000))) && same >= 10)
        << "the preview window went or kept changing size, now " << last.width << " x "
        << last.height;
    milliseconds elapsed{0};
    const auto looks = LooksAtRain(preview, attrs.width, attrs.height, elapsed);
    // The hack's ticks count from when it started, before the window settled.
    elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    RainSettings seeded;
    RainSettings_Default(&seeded, 0);
    seeded.seeded = 1;
    seeded.seed = 7;
    ExpectReferenceAtSomeTick(looks, elapsed, false, &seeded);
    program_.Stop(SIGTERM, milliseconds(5000));
    EXPECT_TRUE(AllEnd(hacks)) << "the preview outlived the preferences";
}

}  // namespace
}  // namespace e2e

// SPDX-License-Identifier: Zlib
// The program's window as a person sees it under a real X server: where it
// is, what it is called, what it shows, and how it goes away.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_reference.h"
#include "e2e_window.h"

namespace e2e {
namespace {

constexpr int kIconSize = 64;
// "FPS:", the part of the text that never changes, has ~100 fully white
// pixels.
constexpr long kMinTextPixels = 60;
// Non-black pixels of the icon (578 of 4096; it is mostly dark).
constexpr long kMinIconPixels = 200;

std::set<int> WhiteTextPixels(const Frame &frame)
{
    std::set<int> found;
    for (int y = 0; y < kTextBoxHeight; ++y) {
        for (int x = 0; x < kTextBoxWidth; ++x) {
            const Rgb &p = frame.At(x, y);
            if (p.r == 255 && p.g == 255 && p.b == 255) {
                found.insert(y * kTextBoxWidth + x);
            }
        }
    }
    return found;
}

using WindowTest = ProgramWindowTest;

TEST_F(WindowTest, ShowsRainAndQuitsOnWindowClose)
{
    StartProgram();
    WaitForWindow();
    Display *dpy = Dpy();

    // The columns fall in from above over the first seconds; wait, bounded,
    // for the rain to cover the window rather than for a fixed time.
    Frame frame;
    const RainStats rain = WaitForRain(frame);
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
        SavePpm(frame, std::string(dir) + "/e2e-window.ppm");
    }
    ExpectRain(rain, kArrivedRain);

    const Property name = GetProperty(dpy, window_, "_NET_WM_NAME");
    EXPECT_EQ(name.type, XInternAtom(dpy, "UTF8_STRING", False));
    EXPECT_EQ(std::string(name.bytes.begin(), name.bytes.end()), "Tevrin");

    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(dpy, window_, &attrs));
    EXPECT_EQ(attrs.width, kWidth);
    EXPECT_EQ(attrs.height, kHeight);

    // With no window manager the window sits exactly where it asked to be.
    const int screen_w = DisplayWidth(dpy, DefaultScreen(dpy));
    const int screen_h = DisplayHeight(dpy, DefaultScreen(dpy));
    int x = -1, y = -1;
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(dpy, window_, DefaultRootWindow(dpy), 0, 0, &x, &y, &child));
    EXPECT_EQ(x, (screen_w - kWidth) / 2) << "screen " << screen_w << "x" << screen_h;
    EXPECT_EQ(y, (screen_h - kHeight) / 2) << "screen " << screen_w << "x" << screen_h;

    const Property icon = GetProperty(dpy, window_, "_NET_WM_ICON");
    EXPECT_EQ(icon.type, XA_CARDINAL);
    ASSERT_EQ(icon.items.size(), 2u + kIconSize * kIconSize);
    EXPECT_EQ(icon.items[0], static_cast<unsigned long>(kIconSize));
    EXPECT_EQ(icon.items[1], static_cast<unsigned long>(kIconSize));
    long icon_lit = 0;
    for (size_t i = 2; i < icon.items.size(); ++i) {
        const unsigned long argb = icon.items[i] & 0xFFFFFFFFul;
        if ((argb >> 24) != 0 && (argb & 0xFFFFFFul) != 0) {
            icon_lit++;
        }
    }
    EXPECT_GE(icon_lit, kMinIconPixels);

    // The text is drawn on every frame while the rain moves under it: pixels
    // that stay white half a second later belong to the text.
    const std::set<int> first = WhiteTextPixels(frame);
    Frame later;
    std::this_thread::sleep_for(milliseconds(500));
    ASSERT_TRUE(Grab(dpy, window_, later));
    long steady = 0;
    for (int p : WhiteTextPixels(later)) {
        steady += static_cast<long>(first.count(p));
    }
    EXPECT_GE(steady, kMinTextPixels) << "white pixels in the top-left corner: " << first.size();
    EXPECT_EQ(MeasureRain(later).off_colour, 0) << "rain pixels with a red or blue tint";

    // A window manager offers the close only if the window asks for it.
    Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    Atom *listed = nullptr;
    int listed_count = 0;
    bool asks_for_close = false;
    if (XGetWMProtocols(dpy, window_, &listed, &listed_count)) {
        for (int i = 0; i < listed_count; ++i) {
            asks_for_close = asks_for_close || listed[i] == delete_window;
        }
        XFree(listed);
    }
    EXPECT_TRUE(asks_for_close) << "WM_PROTOCOLS lacks WM_DELETE_WINDOW";

    RequestClose();
    ExpectCleanExit(Scaled(milliseconds(10000)));
}

TEST_F(WindowTest, ShowsTheReferenceRainAtSomeTick)
{
    StartProgram();
    WaitForWindow();
    const auto shown = Clock::now();
    Frame frame;
    ExpectRain(WaitForRain(frame), kArrivedRain);
    const std::vector<Frame> shots = LooksFrom(frame);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - shown);
    if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
        SavePpm(shots.back(), std::string(dir) + "/e2e-reference-tick.ppm");
    }
    setenv("DISPLAY", DisplayName().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    ExpectReferenceAtSomeTick(shots, elapsed);

    kill(program_.Pid(), SIGTERM);
    ExpectCleanExit(Scaled(milliseconds(10000)));
}

TEST_F(WindowTest, QuitsOnSigterm)
{
    StartProgram();
    WaitForWindow();
    kill(program_.Pid(), SIGTERM);
    ExpectCleanExit(Scaled(milliseconds(10000)));
}

}  // namespace
}  // namespace e2e

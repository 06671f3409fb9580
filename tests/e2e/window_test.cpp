// The program's window as a person sees it under a real X server: where it
// is, what it is called, what it shows, and how it goes away.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 80;
constexpr int kCellWidth = 10;
// The frame-rate text stays inside this top-left box.
constexpr int kTextBoxWidth = 100;
constexpr int kTextBoxHeight = 21;
constexpr int kIconSize = 64;

// What the rain has to reach once it has fallen in. Measured here: the
// columns come into view from ~0.7 s on, ~79 of 80 are lit at ~2.6 s, and then
// 37..53 stay lit as columns fall out and restart above the window; green
// and white pixel counts were ~10,000 and ~660 when 40 columns were lit.
constexpr int kMinLitColumns = 40;
// A column counts as lit with at least this many glyph pixels in it.
constexpr int kMinPixelsPerLitColumn = 20;
constexpr long kMinGreenPixels = 5000;
constexpr long kMinWhitePixels = 300;
// "FPS:", the part of the text that never changes, has ~100 fully white
// pixels.
constexpr long kMinTextPixels = 60;
// Non-black pixels of the icon (578 of 4096; it is mostly dark).
constexpr long kMinIconPixels = 200;

struct Rgb {
    uint8_t r, g, b;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    const Rgb &At(int x, int y) const
    {
        return pixels[static_cast<size_t>(y * width + x)];
    }
};

int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    return static_cast<uint8_t>((pixel & mask) >> MaskShift(mask));
}

// The window's pixels as the X server holds them; false if it could not be read.
bool Grab(Display *dpy, Window win, Frame &frame)
{
    XImage *image = XGetImage(dpy, win, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    frame.width = kWidth;
    frame.height = kHeight;
    frame.pixels.resize(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            frame.pixels[static_cast<size_t>(y * kWidth + x)] = {Channel(p, image->red_mask),
                                                                 Channel(p, image->green_mask),
                                                                 Channel(p, image->blue_mask)};
        }
    }
    XDestroyImage(image);
    return true;
}

void SavePpm(const Frame &frame, const std::string &path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    for (const Rgb &p : frame.pixels) {
        out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
    }
}

bool InTextBox(int x, int y)
{
    return x < kTextBoxWidth && y < kTextBoxHeight;
}

struct RainStats {
    long green = 0;       // pure green: r == 0, b == 0, g > 0
    long white = 0;       // 255, 255, 255
    long grey = 0;        // r == g == b, between black and white (edges of white glyphs)
    long off_colour = 0;  // lit but neither of the above: a tint the rain never has
    int lit_columns = 0;
};

RainStats MeasureRain(const Frame &frame)
{
    RainStats stats;
    std::vector<long> per_column(kColumns, 0);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (InTextBox(x, y)) {
                continue;
            }
            const Rgb &p = frame.At(x, y);
            if (p.r == 0 && p.g == 0 && p.b == 0) {
                continue;
            }
            per_column[static_cast<size_t>(x / kCellWidth)]++;
            if (p.r == 0 && p.b == 0) {
                stats.green++;
            } else if (p.r == 255 && p.g == 255 && p.b == 255) {
                stats.white++;
            } else if (p.r == p.g && p.g == p.b) {
                stats.grey++;
            } else {
                stats.off_colour++;
            }
        }
    }
    for (long n : per_column) {
        if (n >= kMinPixelsPerLitColumn) {
            stats.lit_columns++;
        }
    }
    return stats;
}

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

struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;  // format 8
    std::vector<unsigned long> items;  // format 32, as Xlib hands them out
};

Property GetProperty(Display *dpy, Window win, const char *name)
{
    Property prop;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, win, XInternAtom(dpy, name, False), 0, 1L << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
        return prop;
    }
    prop.type = type;
    prop.format = format;
    if (data && format == 8) {
        prop.bytes.assign(data, data + count);
    } else if (data && format == 32) {
        const auto *longs = reinterpret_cast<const unsigned long *>(data);
        prop.items.assign(longs, longs + count);
    }
    if (data) {
        XFree(data);
    }
    return prop;
}

class WindowTest : public XServerTest
{
  protected:
    void StartProgram()
    {
        std::string error;
        ASSERT_TRUE(program_.Start({ProgramPath()}, ProgramEnv(), error)) << error;
    }

    // The program's mapped top-level window, found by its process id.
    Window FindWindow()
    {
        Window root_return, parent;
        Window *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(Dpy(), DefaultRootWindow(Dpy()), &root_return, &parent, &children,
                        &count)) {
            return 0;
        }
        for (unsigned int i = 0; i < count && !found; ++i) {
            const Property pid = GetProperty(Dpy(), children[i], "_NET_WM_PID");
            XWindowAttributes attrs;
            if (pid.items.size() == 1 &&
                pid.items[0] == static_cast<unsigned long>(program_.Pid()) &&
                XGetWindowAttributes(Dpy(), children[i], &attrs) && attrs.map_state == IsViewable) {
                found = children[i];
            }
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    // Waits for the window; fails the test if it does not appear or the
    // program ends first.
    void WaitForWindow()
    {
        const bool shown =
            WaitUntil([this] { return (window_ = FindWindow()) != 0 || program_.HasExited(); },
                      milliseconds(15000));
        ASSERT_TRUE(shown && window_ != 0)
            << "no window within 15 s; program " << program_.DescribeEnd()
            << ", stderr: " << program_.Stderr();
    }

    void ExpectCleanExit()
    {
        ASSERT_TRUE(program_.WaitForExit(milliseconds(10000)))
            << "the program did not quit within 10 s";
        EXPECT_TRUE(program_.ExitedWith(0)) << program_.DescribeEnd();
        EXPECT_EQ(program_.Stderr(), "");
    }

    Process program_;
    Window window_ = 0;
};

TEST_F(WindowTest, ShowsRainAndQuitsOnWindowClose)
{
    StartProgram();
    WaitForWindow();
    Display *dpy = Dpy();

    // The columns fall in from above over the first seconds; wait, bounded,
    // for the rain to cover the window rather than for a fixed time. SDL
    // replaces its first window with a new one when it sets up the renderer,
    // so the window is looked up again until one shows frames; every check
    // after this is on that final window.
    Frame frame;
    RainStats rain;
    WaitUntil(
        [&] {
            window_ = FindWindow();
            if (!window_ || !Grab(dpy, window_, frame)) {
                return program_.HasExited();
            }
            rain = MeasureRain(frame);
            return rain.lit_columns >= kMinLitColumns && rain.green >= kMinGreenPixels &&
                   rain.white >= kMinWhitePixels;
        },
        milliseconds(10000));
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight))
        << "could not read the window's pixels; program " << program_.DescribeEnd();
    if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
        SavePpm(frame, std::string(dir) + "/e2e-window.ppm");
    }
    EXPECT_GE(rain.lit_columns, kMinLitColumns) << "of " << kColumns;
    EXPECT_GE(rain.green, kMinGreenPixels);
    EXPECT_GE(rain.white, kMinWhitePixels);
    EXPECT_EQ(rain.off_colour, 0) << "rain pixels with a red or blue tint";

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
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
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

    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window_;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(delete_window);
    close.xclient.data.l[1] = CurrentTime;
    ASSERT_TRUE(XSendEvent(dpy, window_, False, NoEventMask, &close));
    XFlush(dpy);
    ExpectCleanExit();
}

TEST_F(WindowTest, QuitsOnSigterm)
{
    StartProgram();
    WaitForWindow();
    kill(program_.Pid(), SIGTERM);
    ExpectCleanExit();
}

}  // namespace
}  // namespace e2e

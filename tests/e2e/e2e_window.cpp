// SPDX-License-Identifier: Zlib
#include "e2e_window.h"

#include <X11/Xutil.h>

#include <fstream>
#include <thread>

namespace e2e {
namespace {

// A column counts as lit with at least this many glyph pixels in it.
constexpr int kMinPixelsPerLitColumn = 20;

// Reads a window's pixels over X, measures the rain in them and takes the program from its start
// to its exit. Grab turns an X image into a Frame, MeasureRain sorts its pixels by colour, and
// Reaches or ExpectRain holds the counts against a floor. The fixture shares program_ and window_
// between its steps: StartProgram comes first, then WaitForWindow or WaitForRain sets the window
// that LooksFrom and RequestClose use. MaskShift gives the position of a mask's lowest set bit, 16
// for 0xff0000, and 0 for an empty mask.
int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Mask 0xff00 takes 0xab00 from pixel 0x12ab34, and the shift by 8 leaves 0xab. The cast keeps
// eight bits, so a mask may be no wider.
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    return static_cast<uint8_t>((pixel & mask) >> MaskShift(mask));
}

// Counts from the frame's own corner, so it fits frames grabbed from the window's origin. Pixel
// (99, 20) is inside, (100, 20) and (99, 21) are not.
bool InTextBox(int x, int y)
{
    return x < kTextBoxWidth && y < kTextBoxHeight;
}

}  // namespace

bool Grab(Display *dpy, Window win, Frame &frame, int left, int top, int width, int height)
{
    // The X server refuses a window that is gone or unmapped, or an area reaching outside it. The
    // image is then null and `frame` keeps what it held.
    XImage *image = XGetImage(dpy, win, left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            frame.pixels[static_cast<size_t>(y * width + x)] = {Channel(p, image->red_mask),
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
    // One newline ends the header and raw bytes follow, three to a pixel, which is why the file is
    // opened as binary.
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    for (const Rgb &p : frame.pixels) {
        out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
    }
}

namespace {

long CountChanged(const Frame &a, const Frame &b, bool skip_text)
{
    // Frames of different sizes count as wholly different: an 800 x 600 frame against an empty one
    // gives 480000.
    if (a.width != b.width || a.height != b.height) {
        return static_cast<long>(a.pixels.size() + b.pixels.size());
    }
    long n = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Rgb &p = a.At(x, y);
            const Rgb &q = b.At(x, y);
            n += !(skip_text && InTextBox(x, y)) && (p.r != q.r || p.g != q.g || p.b != q.b);
        }
    }
    return n;
}

}  // namespace

long ChangedRainPixels(const Frame &a, const Frame &b)
{
    return CountChanged(a, b, true);
}

long ChangedPixels(const Frame &a, const Frame &b)
{
    return CountChanged(a, b, false);
}

namespace {

// Whether a lit pixel has the hue of a fade from `colour` to black: what the
// colour lacks it lacks too, and a grey colour fades through greys.
bool InFade(const Rgb &p, const Rgb &colour)
{
    // Needed for colours without a zero channel: with white, the last test alone would pass every
    // hue.
    const bool grey = p.r == p.g && p.g == p.b;
    const bool grey_colour = colour.r == colour.g && colour.g == colour.b;
    if (grey != grey_colour) {
        return false;
    }
    // With green, (0, 128, 0) passes and (0, 128, 5) does not. Only channels the colour lacks are
    // checked, not the proportions of the others.
    return (colour.r > 0 || p.r == 0) && (colour.g > 0 || p.g == 0) && (colour.b > 0 || p.b == 0);
}

}  // namespace

RainStats MeasureRain(const Frame &frame, Rgb colour)
{
    RainStats stats;
    // The extra entry takes a partial last column: at width 805, x = 804 falls in column 80, the
    // 81st. At width 800 it stays 0 and is never lit.
    std::vector<long> per_column(static_cast<size_t>(frame.width / kCellWidth + 1), 0);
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
            stats.lit++;
            // The order matters: a grey colour's fade would claim white too, so white is taken
            // first. Greys reach their own count only when the colour is not grey.
            if (p.r == 255 && p.g == 255 && p.b == 255) {
                stats.white++;
            } else if (InFade(p, colour)) {
                stats.fade++;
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

// Measured here: the columns come into view from ~0.7 s on, ~79 of 80 are lit
// at ~2.6 s, and then 37..53 stay lit as columns fall out and restart above
// the window; green and white pixel counts were ~10,000 and ~660 when 40
// columns were lit. A black or empty window has none of it.
const RainFloor kArrivedRain = {40, 5000, 300};
// Below the 37 columns seen at the least. At 25 columns the measured counts would shrink to about
// 6250 and 410, and the pixel floors are around half of that.
const RainFloor kSettledRain = {25, 3000, 180};

// Leaves tints out, as this only decides when to stop waiting; ExpectRain judges them.
bool Reaches(const RainStats &rain, const RainFloor &floor)
{
    return rain.lit_columns >= floor.lit_columns && rain.fade >= floor.fade &&
           rain.white >= floor.white;
}

// Expectations that do not stop the test, so one run shows every figure that falls short. Greys
// are not judged, since the edges of white glyphs have them.
void ExpectRain(const RainStats &rain, const RainFloor &floor, bool glows)
{
    EXPECT_GE(rain.lit_columns, floor.lit_columns) << "of " << kColumns;
    EXPECT_GE(rain.fade, floor.fade);
    EXPECT_GE(rain.white, floor.white);
    if (!glows) {
        EXPECT_EQ(rain.off_colour, 0) << "rain pixels with a tint the fade never has";
    }
}

Property GetProperty(Display *dpy, Window win, const char *name)
{
    Property prop;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB are read. A property the window does not have
    // is still a success, with type None and no data, and gives an empty result.
    if (XGetWindowProperty(dpy, win, XInternAtom(dpy, name, False), 0, 1L << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
        return prop;
    }
    prop.type = type;
    prop.format = format;
    if (data && format == 8) {
        prop.bytes.assign(data, data + count);
    } else if (data && format == 32) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits; reading them as
        // 32-bit values would split each in two.
        const auto *longs = reinterpret_cast<const unsigned long *>(data);
        prop.items.assign(longs, longs + count);
    }
    if (data) {
        XFree(data);
    }
    return prop;
}

void ProgramWindowTest::StartProgram(const EnvChanges &env, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = ProgramCommand();
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    // Success means only that the fork worked. A program that cannot be executed ends with status
    // 127, which WaitForWindow reports.
    ASSERT_TRUE(program_.Start(argv, env, error)) << error;
}

Window ProgramWindowTest::FindWindow()
{
    Window root_return, parent;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(Dpy(), DefaultRootWindow(Dpy()), &root_return, &parent, &children, &count)) {
        return 0;
    }
    for (unsigned int i = 0; i < count && !found; ++i) {
        const Property pid = GetProperty(Dpy(), children[i], "_NET_WM_PID");
        XWindowAttributes attrs;
        // The window may vanish between these requests. It then has no pid item or no attributes,
        // and `attrs` is read only once it has been filled.
        if (pid.items.size() == 1 && pid.items[0] == static_cast<unsigned long>(program_.Pid()) &&
            XGetWindowAttributes(Dpy(), children[i], &attrs) && attrs.map_state == IsViewable) {
            found = children[i];
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

void ProgramWindowTest::WaitForWindow()
{
    const bool shown =
        WaitUntil([this] { return (window_ = FindWindow()) != 0 || program_.HasExited(); },
                  Scaled(milliseconds(15000)));
    // The wait also succeeds when the program ends, so `shown` alone does not mean there is a
    // window.
    ASSERT_TRUE(shown && window_ != 0)
        << "no window within " << Scaled(milliseconds(15000)).count() << " ms; program "
        << program_.DescribeEnd() << ", stderr: " << program_.Stderr();
}

RainStats ProgramWindowTest::WaitForRain(Frame &frame, const RainFloor &floor, Rgb colour)
{
    RainStats rain;
    WaitUntil(
        [&] {
            window_ = FindWindow();
            if (!window_ || !Grab(Dpy(), window_, frame)) {
                // No picture is normal while SDL swaps its windows, so polling goes on unless the
                // program has ended.
                return program_.HasExited();
            }
            rain = MeasureRain(frame, colour);
            return Reaches(rain, floor);
        },
        Scaled(milliseconds(10000)));
    // Fails only if no full picture was read. Rain below the floor is not failed here; the caller
    // judges the returned counts.
    EXPECT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight))
        << "could not read the window's pixels; program " << program_.DescribeEnd();
    return rain;
}

std::vector<Frame> ProgramWindowTest::LooksFrom(const Frame &first)
{
    std::vector<Frame> shots = {first};
    Frame frame;
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(Scaled(milliseconds(100)));
        // A look that fails is left out, so the result holds one to four frames.
        if (Grab(Dpy(), window_, frame)) {
            shots.push_back(frame);
        }
    }
    return shots;
}

void ProgramWindowTest::RequestClose()
{
    Display *dpy = Dpy();
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window_;
    close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With no event mask the server sends the event to the client that created the window,
    // whatever events it selected.
    ASSERT_TRUE(XSendEvent(dpy, window_, False, NoEventMask, &close));
    // Without this the request could stay in Xlib's buffer, since waiting for the program's end
    // makes no X call.
    XFlush(dpy);
}

void ProgramWindowTest::ExpectCleanExit(milliseconds limit)
{
    // Must stop here on failure: the exit status exists and the error output is complete only once
    // the program has ended.
    ASSERT_TRUE(program_.WaitForExit(limit))
        << "the program did not quit within " << limit.count() << " ms";
    EXPECT_TRUE(program_.ExitedWith(0)) << program_.DescribeEnd();
    EXPECT_EQ(program_.Stderr(), "");
}

}  // namespace e2e

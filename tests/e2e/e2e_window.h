// SPDX-License-Identifier: Zlib
// The program's window under the private X server: finding it, reading its
// pixels, judging the rain in them and asking the program to close.
#pragma once

// GoogleTest first: Xlib defines macros (None, Bool) that its headers use as names.
#include "e2e_support.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 80;
constexpr int kCellWidth = 10;
// The frame-rate text stays inside this top-left box.
constexpr int kTextBoxWidth = 100;
constexpr int kTextBoxHeight = 21;

struct Rgb {
    uint8_t r, g, b;
};

// The fade's colour when none is chosen.
constexpr Rgb kGreen = {0, 255, 0};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    const Rgb &At(int x, int y) const
    {
        return pixels[static_cast<size_t>(y * width + x)];
    }
};

// The window's pixels as the X server holds them, `width` x `height` from
// (left, top) in it; false if they could not be read.
bool Grab(Display *dpy, Window win, Frame &frame, int left = 0, int top = 0, int width = kWidth,
          int height = kHeight);
// Writes `frame` as a binary PPM.
void SavePpm(const Frame &frame, const std::string &path);
// Pixels outside the frame-rate text that differ between two frames.
long ChangedRainPixels(const Frame &a, const Frame &b);
// Pixels that differ between two frames, wherever they are.
long ChangedPixels(const Frame &a, const Frame &b);

struct RainStats {
    long fade = 0;        // in the fade's hue: lit, with every channel the colour lacks at 0
                          // (for green: r == 0, b == 0, g > 0)
    long white = 0;       // 255, 255, 255
    long grey = 0;        // r == g == b, between black and white (edges of white glyphs)
    long off_colour = 0;  // lit but none of the above: a tint the rain never has
    long lit = 0;         // all of the above: any colour but black
    int lit_columns = 0;
};

// Counts the rain's pixels outside the frame-rate text, for a fade to black
// from `colour`. A grey colour's fade is grey.
RainStats MeasureRain(const Frame &frame, Rgb colour = kGreen);

// The least rain a window shows.
struct RainFloor {
    int lit_columns;
    long fade;
    long white;
};
// Once it has first fallen in, all columns at once.
extern const RainFloor kArrivedRain;
// At any time later, as columns fall out and start again above the window.
extern const RainFloor kSettledRain;

bool Reaches(const RainStats &rain, const RainFloor &floor);
// Fails the current test, with the figures, unless the rain reaches `floor`
// and has no tint it never has. With a glow the white heads' halos tint the
// fade around them, so any tint is let be.
void ExpectRain(const RainStats &rain, const RainFloor &floor, bool glows = false);

struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;  // format 8
    std::vector<unsigned long> items;  // format 32, as Xlib hands them out
};

Property GetProperty(Display *dpy, Window win, const char *name);

// A test that runs the program on the private server and watches its window.
class ProgramWindowTest : public XServerTest
{
  protected:
    // Starts the program with `env` and the options in `args`.
    void StartProgram(const EnvChanges &env, const std::vector<std::string> &args = {});
    void StartProgram()
    {
        StartProgram(ProgramEnv());
    }

    // The program's mapped top-level window, found by its process id.
    Window FindWindow();

    // Waits for the window; fails the test if it does not appear or the
    // program ends first.
    void WaitForWindow();

    // Waits, bounded, until the rain, fading from `colour`, covers the
    // window up to `floor` and leaves its last look in `frame`. SDL replaces
    // its first window with a new one when it sets up the renderer, so the
    // window is looked up again until one shows frames; `window_` is that
    // final window.
    RainStats WaitForRain(Frame &frame, const RainFloor &floor = kArrivedRain, Rgb colour = kGreen);

    // `first` and three more looks at the window, a frame or more apart: a
    // slow machine may be between frames in one.
    std::vector<Frame> LooksFrom(const Frame &first);

    // What a window manager sends when the user closes the window.
    void RequestClose();

    // The program ends within `limit` with status 0 and nothing on stderr.
    void ExpectCleanExit(milliseconds limit);

    Process program_;
    Window window_ = 0;
};

}  // namespace e2e

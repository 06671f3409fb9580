// SPDX-License-Identifier: Zlib
// The per-cell reference drawing of the rain a freshly started program shows
// after a given number of ticks, to judge a window's pixels against.
#pragma once

#include <string>
#include <vector>

#include "e2e_window.h"
#include "rain/settings.h"

namespace e2e {

// A field of its own, started from the C library's first random numbers as
// the program's is, drawn with the renderer SDL picks for a window on the
// display our environment names: the same kind of renderer the program draws
// with there.
class ReferenceRain
{
  public:
    ReferenceRain() = default;
    ~ReferenceRain();
    ReferenceRain(const ReferenceRain &) = delete;
    ReferenceRain &operator=(const ReferenceRain &) = delete;

    // Brings SDL's video up with a field of `width` x `height`; false, with
    // the reason in `error`, if it fails. With `has_text` the pixels under
    // the window program's frame-rate text are not compared. `settings`, or
    // none for the defaults, at `points`.
    bool Create(std::string &error, int width = kWidth, int height = kHeight, bool has_text = true,
                const RainSettings *settings = nullptr, int points = RAIN_POINTS);

    // The first tick in [first, last] whose drawing equals one of `shots`
    // (outside the frame-rate text, if there is one), with that shot's index
    // in `shot`; -1 if
    // none does. Ticks only go forward: `first` may not be below a tick an
    // earlier call passed.
    long FindTick(const std::vector<Frame> &shots, long first, long last, size_t &shot);

    // The renderer and the GL implementation under it, for messages.
    std::string Describe() const;

  private:
    bool Draw(Frame &frame);

    struct State;
    State *state_ = nullptr;
};

// Expects one of `shots`, the program's content taken at most `elapsed`
// after its window first showed, to be the reference drawing at some tick.
// The display our environment names draws the reference. The window
// program's shots have the frame-rate text; the saver's, of any size, none.
// `settings` (none for the defaults) and `points` are the program's.
void ExpectReferenceAtSomeTick(const std::vector<Frame> &shots, milliseconds elapsed,
                               bool has_text = true, const RainSettings *settings = nullptr,
                               int points = RAIN_POINTS);

// The rain a window placed at (x, y) on the screen shows: away from the
// origin it starts from its place, so that a second monitor does not repeat
// the first one's rain.
RainSettings PlacedAt(int x, int y);

}  // namespace e2e

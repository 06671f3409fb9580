// SPDX-License-Identifier: Zlib
#include "e2e_reference.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>

#include "rain/rain.h"
#include "reference.h"
#include "test_renderer.h"

namespace e2e {

// Draws the rain again in the test's own process and looks for the tick at which it equals a
// screenshot of the program. ExpectReferenceAtSomeTick creates a ReferenceRain and has FindTick
// step the field, drawing each tick in range and comparing it with the shots. The field lives in
// the global ActiveRain and srand's state belongs to the process, so two of these at once would
// disturb each other.
struct ReferenceRain::State {
    TestRenderer target;
    long tick = 0;
    int width = 0;
    int height = 0;
    bool has_text = true;
};

// Create sets `state_` only once SDL and SDL_ttf have both started, and undoes SDL itself if the
// second fails. A set `state_` therefore means that all of this is due, also when Create failed
// later on.
ReferenceRain::~ReferenceRain()
{
    if (state_) {
        Rain_Destroy(ActiveRain);
        ActiveRain = nullptr;
        state_->target.Destroy();
        delete state_;
        TTF_Quit();
        SDL_Quit();
    }
}

bool ReferenceRain::Create(std::string &error, int width, int height, bool has_text,
                           const RainSettings *settings, int points)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    if (TTF_Init() != 0) {
        error = std::string("TTF_Init: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    state_ = new State;
    state_->width = width;
    state_->height = height;
    state_->has_text = has_text;
    // A process that has not called srand() draws as after srand(1); a seed
    // of the settings' own is sown by the field.
    srand(1);
    ActiveRain = Rain_CreateWith(width, height, settings, points);
    UseDefaultRenderer = true;
    if (!ActiveRain || !state_->target.Create(width, height)) {
        error = std::string("reference drawing: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool ReferenceRain::Draw(Frame &frame)
{
    SDL_Renderer *renderer = state_->target.renderer;
    const int w = state_->width, h = state_->height;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    Reference_RainDraw(renderer);
    // Rows are packed, with no padding, so pixel i starts at byte 3 * i: at 800 wide, column 2 of
    // row 1 is pixel 802, bytes 2406 to 2408.
    std::vector<Uint8> rgb(static_cast<size_t>(w * h * 3));
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) {
        return false;
    }
    frame.width = w;
    frame.height = h;
    frame.pixels.resize(static_cast<size_t>(w * h));
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    }
    return true;
}

// The rain only runs forward, so the search starts at `first` or at the tick already reached,
// whichever is later. A match returns before the next Rain_Tick, leaving the rain at that tick,
// with `shot` as the index of the first shot that equals it. Without a match the result is -1.
long ReferenceRain::FindTick(const std::vector<Frame> &shots, long first, long last, size_t &shot)
{
    if (!state_ || !ActiveRain) {
        return -1;
    }
    // Ticks are cheap; only the ones in range are drawn.
    for (; state_->tick < first; ++state_->tick) {
        Rain_Tick(ActiveRain);
    }
    Frame drawn;
    for (; state_->tick <= last; ++state_->tick, Rain_Tick(ActiveRain)) {
        if (!Draw(drawn)) {
            ADD_FAILURE() << "cannot read the reference drawing: " << SDL_GetError();
            return -1;
        }
        for (shot = 0; shot < shots.size(); ++shot) {
            const Frame &look = shots[shot];
            if ((state_->has_text ? ChangedRainPixels(drawn, look) : ChangedPixels(drawn, look)) ==
                0) {
                return state_->tick;
            }
        }
    }
    return -1;
}

std::string ReferenceRain::Describe() const
{
    if (!state_) {
        return "none";
    }
    return std::string(state_->target.Name()) + " " + state_->target.Driver();
}

void ExpectReferenceAtSomeTick(const std::vector<Frame> &shots, milliseconds elapsed, bool has_text,
                               const RainSettings *settings, int points)
{
    ASSERT_FALSE(shots.empty());
    ReferenceRain reference;
    std::string error;
    ASSERT_TRUE(
        reference.Create(error, shots[0].width, shots[0].height, has_text, settings, points))
        << error;
    // The program counts its ticks from its first frame, after the window
    // showed; a second more covers our own delays in seeing it.
    const long speed = settings ? settings->speed : 30;
    // A look 2000 ms after the start at speed 30 gives 3000 * 30 / 1000, so ticks 0 to 90 are
    // tried.
    const long last = static_cast<long>((elapsed.count() + 1000) * speed / 1000);
    size_t shot = 0;
    const long tick = reference.FindTick(shots, 0, last, shot);
    EXPECT_GE(tick, 0) << "none of " << shots.size() << " looks is the reference at ticks 0.."
                       << last << " (" << reference.Describe() << ")";
    if (tick >= 0) {
        printf("look %zu of %zu is the reference at tick %ld (%s)\n", shot + 1, shots.size(), tick,
               reference.Describe().c_str());
    }
}

RainSettings PlacedAt(int x, int y)
{
    RainSettings settings;
    RainSettings_Default(&settings, 0);
    settings.seeded = 1;
    // Puts x in the low 16 bits and y above them: 1920,1080 gives 70780800. The sum is unsigned,
    // so a negative coordinate wraps round instead of overflowing.
    settings.seed = (uint32_t)x + 65536u * (uint32_t)y;
    return settings;
}

}  // namespace e2e

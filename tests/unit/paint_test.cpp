// SPDX-License-Identifier: Zlib
// The saver's painter: what it sends after a tick is all that changed, in
// any 32-bit format, with a GPU's rounding. That its pictures are the
// reference drawing is shown beside the renderers' (Identity).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "alloc_count.h"
#include "rain/paint.h"
#include "rain/rain.h"

enum { W = 800, H = 600 };

class Paint : public ::testing::Test
{
  protected:
    SDL_Surface *surface = nullptr;
    RainPainter *painter = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
        srand(11);
        ActiveRain = Rain_Create(W, H);
        ASSERT_NE(ActiveRain, nullptr);
        surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        painter = RainPainter_Create(ActiveRain, surface->format);
        ASSERT_NE(painter, nullptr) << SDL_GetError();
    }

    void TearDown() override
    {
        RainPainter_Destroy(painter);
        SDL_FreeSurface(surface);
        Rain_Destroy(ActiveRain);
        ActiveRain = nullptr;
        TTF_Quit();
        SDL_Quit();
    }

    std::vector<Uint32> Pixels() const
    {
        const Uint32 *p = (const Uint32 *)surface->pixels;
        return std::vector<Uint32>(p, p + W * H);
    }

    // The field painted whole into a surface of `format`, read as ARGB8888.
    std::vector<Uint32> PaintedWhole(Uint32 format) const
    {
        std::vector<Uint32> argb((size_t)W * H);
        SDL_Surface *into = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, format);
        RainPainter *fresh = into ? RainPainter_Create(ActiveRain, into->format) : nullptr;
        int count = 0;
        EXPECT_NE(fresh, nullptr) << SDL_GetPixelFormatName(format) << ": " << SDL_GetError();
        if (fresh) {
            RainPainter_Paint(fresh, ActiveRain, into, &count);
            EXPECT_EQ(SDL_ConvertPixels(W, H, format, into->pixels, into->pitch,
                                        SDL_PIXELFORMAT_ARGB8888, argb.data(), W * 4),
                      0)
                << SDL_GetError();
        }
        RainPainter_Destroy(fresh);
        SDL_FreeSurface(into);
        return argb;
    }
};

static bool Inside(const SDL_Rect *rects, int count, int x, int y)
{
    const SDL_Point point = {x, y};
    for (int i = 0; i < count; i++) {
        if (SDL_PointInRect(&point, &rects[i])) {
            return true;
        }
    }
    return false;
}

// Every pixel that a tick changes lies in a rectangle sent, through columns
// entering, falling, leaving at the bottom and starting again; and the picture
// kept up tick by tick is the field painted whole.
TEST_F(Paint, SendsEveryPixelATickChanges)
{
    int count = 0;
    const SDL_Rect *sent = RainPainter_Paint(painter, ActiveRain, surface, &count);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(sent[0].x == 0 && sent[0].y == 0 && sent[0].w == W && sent[0].h == H);

    long changed = 0, area = 0;
    for (int tick = 1; tick <= 400; tick++) {
        const std::vector<Uint32> before = Pixels();
        Rain_Tick(ActiveRain);
        sent = RainPainter_Paint(painter, ActiveRain, surface, &count);
        ASSERT_LE(count, 2 * ActiveRain->column_count);
        const std::vector<Uint32> after = Pixels();
        for (int i = 0; i < W * H; i++) {
            if (before[(size_t)i] != after[(size_t)i]) {
                changed++;
                ASSERT_TRUE(Inside(sent, count, i % W, i / W))
                    << "tick " << tick << ": (" << i % W << ", " << i / W << ") changed unsent";
            }
        }
        for (int r = 0; r < count; r++) {
            area += (long)sent[r].w * sent[r].h;
        }
        if (tick % 100 == 0) {
            SCOPED_TRACE(tick);
            EXPECT_TRUE(after == PaintedWhole(SDL_PIXELFORMAT_ARGB8888));
        }
    }
    EXPECT_GT(changed, 0);
    // Only the columns' strips: far from the whole window each tick.
    EXPECT_LT(area, 400L * W * H / 2);
}

// What another window covered is painted again whole on request.
TEST_F(Paint, PaintsAllAgainOnRequest)
{
    for (int tick = 0; tick < 60; tick++) {
        Rain_Tick(ActiveRain);
    }
    int count = 0;
    RainPainter_Paint(painter, ActiveRain, surface, &count);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
    Rain_Tick(ActiveRain);
    RainPainter_PaintAll(painter);
    const SDL_Rect *sent = RainPainter_Paint(painter, ActiveRain, surface, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(sent[0].w * sent[0].h, W * H);
    EXPECT_TRUE(Pixels() == PaintedWhole(SDL_PIXELFORMAT_ARGB8888));
}

// Windows' and X servers' 32-bit formats give the same colours.
TEST_F(Paint, SameColoursInEvery32BitFormat)
{
    for (int tick = 0; tick < 90; tick++) {
        Rain_Tick(ActiveRain);
    }
    const std::vector<Uint32> argb = PaintedWhole(SDL_PIXELFORMAT_ARGB8888);
    const Uint32 formats[] = {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888,
                              SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_BGRA8888,
                              SDL_PIXELFORMAT_RGBX8888};
    for (Uint32 format : formats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        const std::vector<Uint32> other = PaintedWhole(format);
        size_t differ = 0;
        for (size_t i = 0; i < argb.size(); i++) {
            differ += ((argb[i] ^ other[i]) & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(differ, 0u);
    }
}

TEST_F(Paint, RefusesWhatItCannotPaint)
{
    SDL_PixelFormat *packed16 = SDL_AllocFormat(SDL_PIXELFORMAT_RGB565);
    ASSERT_NE(packed16, nullptr);
    EXPECT_EQ(RainPainter_Create(ActiveRain, packed16), nullptr);
    EXPECT_NE(strstr(SDL_GetError(), "bytes"), nullptr) << SDL_GetError();
    SDL_FreeFormat(packed16);
    EXPECT_EQ(RainPainter_Create(nullptr, surface->format), nullptr);

    // A surface of another size than the field's, as between a window's
    // change of size and the new field: nothing painted, nothing sent.
    SDL_Surface *smaller =
        SDL_CreateRGBSurfaceWithFormat(0, W / 2, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(smaller, nullptr);
    SDL_FillRect(smaller, nullptr, 0x12345678);
    int count = -1;
    RainPainter_Paint(painter, ActiveRain, smaller, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(((const Uint32 *)smaller->pixels)[0], 0x12345678u);
    SDL_FreeSurface(smaller);
    RainPainter_Paint(nullptr, ActiveRain, surface, &count);
    EXPECT_EQ(count, 0);
    RainPainter_Destroy(nullptr);
}

// Each colour at each coverage as Mesa's llvmpipe blends it onto black,
// measured there; exact rounding gives one more in the first two rows.
TEST_F(Paint, ShadesRoundAsAGpuBlends)
{
    struct Case {
        int alpha;
        Uint8 green;  // 255 for the white cell
        Uint8 shade;
    };
    const Case cases[] = {
        {229, 152, 136}, {212, 169, 140}, {0, 152, 0},     {0, 255, 0},
        {128, 255, 128}, {255, 255, 255}, {255, 152, 152}, {1, 19, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (int)c.green << " at " << c.alpha);
        const int row = c.green == 255 ? 0 : painter->shade_rows[c.green];
        ASSERT_TRUE(c.green == 255 || row > 0) << "not a colour of the rain";
        const Uint8 expect_rb = c.green == 255 ? c.shade : 0;
        EXPECT_EQ(painter->shades[row * 256 + c.alpha],
                  SDL_MapRGB(surface->format, expect_rb, c.shade, expect_rb));
    }
}

// A tick's paint allocates nothing: it runs 30 times a second for hours.
TEST_F(Paint, PaintingAllocatesNothing)
{
    int count = 0;
    RainPainter_Paint(painter, ActiveRain, surface, &count);
    const long before = SdlAllocations();
    for (int tick = 0; tick < 100; tick++) {
        Rain_Tick(ActiveRain);
        RainPainter_Paint(painter, ActiveRain, surface, &count);
    }
    EXPECT_EQ(SdlAllocations(), before);
}

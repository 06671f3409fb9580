// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "fake_ttf.h"
#include "log_capture.h"

// The overlay drawn by the software renderer with the embedded font.
class Overlay : public ::testing::Test
{
  protected:
    App app = {};
    SDL_Surface *surface = nullptr;

    void SetUp() override
    {
        // No subsystem is needed: the software renderer draws into a plain surface, without a
        // window.
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
        app.font = TTF_OpenFontIndexRW(
            OpenResourceStream(nullptr, RESOURCE_FONT, RESOURCE_TYPE_FONT), 1, 18, 0);
        ASSERT_NE(app.font, nullptr) << SDL_GetError();
        // Larger than the 100 x 21 default box, so that text drawn too big shows up in the
        // measurement and is not clipped away.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 50, 32, SDL_PIXELFORMAT_ARGB8888);
        app.renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(app.renderer, nullptr) << SDL_GetError();
    }

    void TearDown() override
    {
        // Put back here too, in case a test ends before doing so itself.
        RealTextSize();
        // Textures go before the renderer that made them, and the renderer before the surface it
        // draws into.
        App_ReleaseTextures(&app);
        SDL_DestroyRenderer(app.renderer);
        SDL_FreeSurface(surface);
        TTF_CloseFont(app.font);
        TTF_Quit();
        SDL_Quit();
    }

    // The box around every lit pixel, after one frame of zero length (the
    // count shown stays where it is).
    SDL_Rect DrawnBox()
    {
        SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
        SDL_RenderClear(app.renderer);
        App_DrawFps(&app, 0.0f);
        // Starts inside out, so the first lit pixel sets all four edges. A blank frame leaves it
        // so: the width comes out as -1 - 200 + 1 = -200.
        int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
        for (int y = 0; y < surface->h; y++) {
            const Uint32 *row =
                (const Uint32 *)((const Uint8 *)surface->pixels + y * surface->pitch);
            for (int x = 0; x < surface->w; x++) {
                // Drops alpha, which the clear sets to 255 even on black pixels.
                const Uint32 p = row[x] & 0xFFFFFF;
                if (p != 0) {
                    EXPECT_EQ(p >> 16, p & 0xFF) << "not grey at " << x << "," << y;
                    x0 = SDL_min(x0, x), y0 = SDL_min(y0, y);
                    x1 = SDL_max(x1, x), y1 = SDL_max(y1, y);
                }
            }
        }
        return SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
};

TEST_F(Overlay, TextInTheCornerAtItsOwnSize)
{
    int w, h;
    ASSERT_EQ(TTF_SizeText(app.font, "FPS: 0", &w, &h), 0);
    const SDL_Rect box = DrawnBox();
    EXPECT_GE(box.x, 0);
    EXPECT_LE(box.x + box.w, w);
    EXPECT_LE(box.y + box.h, h);
    // Also fails on a blank frame, whose negative width passes the upper bounds above.
    EXPECT_GT(box.w, w / 2);
}

TEST_F(Overlay, FailedMeasurementLogsAndScalesIntoTheDefaultBox)
{
    SDL_Rect first;
    std::vector<std::string> lines;
    {
        LogCapture log;
        FakeTextSizeFailure();
        first = DrawnBox();
        // A second frame shows that the failure is logged again.
        DrawnBox();
        RealTextSize();
        lines = log.lines;
    }

    ASSERT_EQ(lines.size(), 2u);                                    // one line a frame
    EXPECT_EQ(lines[0], "get text size failed: measuring failed");  // SDL drops the line break
    // The sum is one past the last lit column, so column 90 or a later one must be lit.
    EXPECT_GT(first.x + first.w, 90);                               // stretched to 100 x 21
    EXPECT_LE(first.x + first.w, 100);
    EXPECT_LE(first.y + first.h, 21);
}

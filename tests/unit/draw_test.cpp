// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "alloc_count.h"
#include "rain/rain.h"
#include "reference.h"

// A real field with the embedded font, drawn by the software renderer into a
// surface the size of the window.
class RainDraw : public ::testing::Test
{
  protected:
    SDL_Surface *surface = nullptr;
    SDL_Renderer *renderer = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
        ActiveRain = Rain_Create(800, 600);
        ASSERT_NE(ActiveRain, nullptr);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }

    void TearDown() override
    {
        // The field's textures go before the renderer that made them.
        Rain_Destroy(ActiveRain);
        ActiveRain = nullptr;
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        TTF_Quit();
        SDL_Quit();
    }

    // Parks every column out of sight, so that a test sees only its own.
    void HideAll()
    {
        for (int i = 0; i < ActiveRain->column_count; i++) {
            ActiveRain->columns[i].y = -10000;
        }
        Rain_ReleaseTextures(ActiveRain);
    }

    RainColumn &Column(int i, int y, int length, const char *glyphs, int head = 0)
    {
        RainColumn &col = ActiveRain->columns[i];
        col.y = y;
        col.length = length;
        col.head = head;
        for (int k = 0; k < RAIN_RING; k++) {
            col.glyphs[(head + k) % RAIN_RING] = (unsigned char)glyphs[(size_t)k % strlen(glyphs)];
        }
        // Changed behind the ticks' back: the picture must be drawn anew.
        Rain_ReleaseTextures(ActiveRain);
        return col;
    }

    void Draw()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        Rain_Draw(renderer);
    }

    std::vector<Uint32> Pixels() const
    {
        const Uint32 *p = (const Uint32 *)surface->pixels;
        return std::vector<Uint32>(p, p + surface->w * surface->h);
    }

    // The brightest red, green and blue found in one cell.
    void CellMax(int column, int y, int j, int rgb[3]) const
    {
        rgb[0] = rgb[1] = rgb[2] = 0;
        const int cw = ActiveRain->cell_w, ch = ActiveRain->cell_h;
        for (int py = y + j * ch; py < y + (j + 1) * ch; py++) {
            const Uint32 *row =
                (const Uint32 *)((const Uint8 *)surface->pixels + py * surface->pitch);
            for (int px = column * cw; px < (column + 1) * cw; px++) {
                rgb[0] = SDL_max(rgb[0], (int)(row[px] >> 16 & 0xFF));
                rgb[1] = SDL_max(rgb[1], (int)(row[px] >> 8 & 0xFF));
                rgb[2] = SDL_max(rgb[2], (int)(row[px] & 0xFF));
            }
        }
    }

    bool CellsEqual(int col_a, int col_b, int y, int j) const
    {
        const int cw = ActiveRain->cell_w, ch = ActiveRain->cell_h;
        for (int py = y + j * ch; py < y + (j + 1) * ch; py++) {
            const Uint32 *row =
                (const Uint32 *)((const Uint8 *)surface->pixels + py * surface->pitch);
            if (memcmp(row + col_a * cw, row + col_b * cw, (size_t)cw * sizeof(Uint32)) != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(RainDraw, CellsAreTheWidthOfW)
{
    EXPECT_EQ(ActiveRain->cell_w, 10);
    EXPECT_EQ(ActiveRain->cell_h, 19);
    EXPECT_EQ(ActiveRain->column_count, 80);
}

TEST_F(RainDraw, LowestCellWhiteAndGreenFadesAbove)
{
    // Green step per cell, by column length.
    static const int step[] = {25, 23, 21, 19, 18, 17, 15, 15, 14, 13};
    HideAll();
    for (int length = 10; length <= 19; length++) {
        Column(length - 10, 0, length, "M");
    }
    Draw();
    for (int length = 10; length <= 19; length++) {
        SCOPED_TRACE(length);
        int rgb[3];
        for (int j = 0; j < length - 1; j++) {
            CellMax(length - 10, 0, j, rgb);
            EXPECT_EQ(rgb[0], 0) << "cell " << j;
            EXPECT_EQ(rgb[1], j * step[length - 10]) << "cell " << j;
            EXPECT_EQ(rgb[2], 0) << "cell " << j;
        }
        CellMax(length - 10, 0, length - 1, rgb);
        EXPECT_EQ(rgb[0], 255);
        EXPECT_EQ(rgb[1], 255);
        EXPECT_EQ(rgb[2], 255);
    }
}

// The per-cell reference draws clipped cells too, except for columns wholly
// above the window; the fast path need not, as no pixel shows the difference.
TEST_F(RainDraw, ReferenceSkipsColumnsOnlyWhenWhollyAbove)
{
    struct Case {
        int y;
        bool drawn;
    };
    const int bottom_at_top = -(ActiveRain->cell_h * 12);
    const Case cases[] = {
        {bottom_at_top, true},       // bottom edge on the window's top: drawn, all clipped
        {bottom_at_top - 1, false},  // one pixel higher: skipped
        {600, true},                 // fallen out at the bottom: drawn until relaunched
        {0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        HideAll();
        Column(0, c.y, 12, "M");
        SDL_RenderClear(renderer);
        const long before = SdlAllocations();
        Reference_RainDraw(renderer);
        EXPECT_EQ(SdlAllocations() > before, c.drawn);
    }
}

TEST_F(RainDraw, RingWrapsWithinAColumn)
{
    HideAll();
    Column(0, 0, 10, "ABCDEFGHIJKLMNOPQRST");      // head 0: cell j shows slot j
    Column(1, 0, 10, "ABCDEFGHIJKLMNOPQRST", 18);  // head 18: cells show 18, 19, 0, ...
    Column(2, 0, 10, "Z");
    Draw();
    for (int j = 0; j < 10; j++) {
        EXPECT_TRUE(CellsEqual(0, 1, 0, j)) << "cell " << j;
    }
    for (int j = 1; j < 4; j++) {
        EXPECT_FALSE(CellsEqual(0, 2, 0, j)) << "glyphs not told apart in cell " << j;
    }
    EXPECT_EQ(ActiveRain->columns[1].glyphs[18], 'A');
    EXPECT_EQ(ActiveRain->columns[1].glyphs[0], 'C');
}

TEST_F(RainDraw, DrawingTwiceWithoutATickGivesTheSamePicture)
{
    for (int t = 0; t < 60; t++) {
        Rain_Tick(ActiveRain);
    }
    std::vector<RainColumn> field(ActiveRain->columns,
                                  ActiveRain->columns + ActiveRain->column_count);
    Draw();
    const std::vector<Uint32> first = Pixels();
    Draw();
    EXPECT_TRUE(first == Pixels());
    EXPECT_EQ(memcmp(field.data(), ActiveRain->columns, field.size() * sizeof(RainColumn)), 0);

    size_t lit = 0;
    for (Uint32 p : first) {
        lit += (p & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 1000u);
}

TEST_F(RainDraw, NothingWithoutAFieldOrARenderer)
{
    Rain *rain = ActiveRain;
    ActiveRain = nullptr;
    const long before = SdlAllocations();
    Rain_Draw(renderer);
    ActiveRain = rain;
    Rain_Draw(nullptr);
    EXPECT_EQ(SdlAllocations(), before);
}

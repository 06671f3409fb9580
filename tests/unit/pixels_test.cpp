// SPDX-License-Identifier: Zlib
// The halos' additions, four and eight pixels at a time: every strength,
// every level of a shade, rows of every length the vectors split, and bytes
// that saturate, against min(255, p + ⌊a × c / 255⌋) worked out byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include "rain/canvas.h"
#include "rain/pixels.h"

// What adding strength `a` of `colour` to pixel `p` must give.
static Uint32 Expected(Uint32 p, int a, const SDL_Color &colour, const SDL_PixelFormat *format)
{
    const struct {
        Uint8 shift;
        Uint8 c;
    } channels[] = {
        {format->Rshift, colour.r}, {format->Gshift, colour.g}, {format->Bshift, colour.b}};
    for (const auto &ch : channels) {
        const Uint32 byte = (p >> ch.shift) & 0xFF;
        const Uint32 sum = SDL_min(255u, byte + (Uint32)(a * ch.c / 255));
        p = (p & ~(0xFFu << ch.shift)) | sum << ch.shift;
    }
    return p;
}

TEST(Pixels, RowsAddEachStrengthOfEachShadeSaturating)
{
    SDL_PixelFormat *format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(format, nullptr) << SDL_GetError();
    // Every strength twice over, so that each lands in every lane.
    std::vector<Uint8> strength(512 + 8);
    for (size_t i = 0; i < strength.size(); i++) {
        strength[i] = (Uint8)(i * 7 + i / 256);
    }
    // Black, bright enough to saturate, and bytes of every kind between.
    std::vector<Uint32> before(strength.size());
    for (size_t i = 0; i < before.size(); i++) {
        const Uint32 kinds[] = {0xFF000000u, 0xFFF0F0F0u, 0xFF10E080u, 0xFF7F8081u};
        before[i] = kinds[i % 4] ^ (Uint32)(i & 0x0F);
    }
    // One channel at each place, and white.
    const struct {
        const char *name;
        Uint32 mask;  // the bytes the shade adds to
    } kinds[] = {
        {"red", 1u << format->Rshift},
        {"green", 1u << format->Gshift},
        {"blue", 1u << format->Bshift},
        {"white", (1u << format->Rshift) | (1u << format->Gshift) | (1u << format->Bshift)}};
    const int lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 512 + 7};
    std::vector<Uint32> looked_up, worked_out;
    Uint32 adds[256];
    for (const auto &kind : kinds) {
        for (int c = 1; c < 256; c++) {
            const Uint8 r = kind.mask >> format->Rshift & 1 ? (Uint8)c : 0;
            const Uint8 g = kind.mask >> format->Gshift & 1 ? (Uint8)c : 0;
            const Uint8 b = kind.mask >> format->Bshift & 1 ? (Uint8)c : 0;
            const SDL_Color colour = {r, g, b, 255};
            RainHalos_Adds(&colour, 1, format, adds);
            const RainShade shade = {(Uint16)c, kind.mask};
            for (int n : lengths) {
                SCOPED_TRACE(testing::Message()
                             << kind.name << " at " << c << ", " << n << " pixels");
                looked_up = before;
                worked_out = before;
                // Off a vector's alignment, as a halo's rows are.
                RainRow_AddSaturated(looked_up.data() + 1, strength.data() + 1, adds, n);
                RainRow_AddShade(worked_out.data() + 1, strength.data() + 1, shade, n);
                for (size_t i = 0; i < before.size(); i++) {
                    const bool added = i >= 1 && i < (size_t)n + 1;
                    const Uint32 want =
                        added ? Expected(before[i], strength[i], colour, format) : before[i];
                    ASSERT_EQ(looked_up[i], want) << "looked up, pixel " << i;
                    ASSERT_EQ(worked_out[i], want) << "worked out, pixel " << i;
                }
            }
        }
    }
    SDL_FreeFormat(format);
}

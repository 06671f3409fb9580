// SPDX-License-Identifier: Zlib
// A field made with settings: what its launches draw from rand(), which face
// draws its characters and how big its cells are, and that its drawing, the
// window's and the saver's, is the per-cell reference's, pixel for pixel.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "rain/paint.h"
#include "rain/rain.h"
#include "reference.h"
#include "test_renderer.h"

namespace {

// Builds rain fields from settings and checks them first by their state, then by their pixels. The
// state tests replay rand() beside a field, run its ticks, and measure its font against its cells.
// The pixel test ticks a field, draws it with the reference and with Rain_Draw, and on a renderer
// that is not software also with the painter. The drawing functions take only a renderer, so that
// field is held in the global ActiveRain. Fields draw from the process's one rand() sequence, so
// srand has to come before a field is created wherever the result must repeat.
enum { W = 800, H = 600 };

// Applies the pairs in order over defaults with a size of 16. A refused value fails the test but
// does not stop it, because gtest's ASSERT macros cannot be used in a function that returns a
// value.
RainSettings Settings(const std::vector<std::pair<const char *, const char *>> &values)
{
    RainSettings s;
    RainSettings_Default(&s, 16);
    char why[200];
    for (const auto &v : values) {
        EXPECT_EQ(RainSettings_Set(&s, v.first, v.second, why, sizeof why), RAIN_SETTING_SET)
            << v.first << "=" << v.second;
    }
    return s;
}

class SettingsField : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // With no subsystem asked for, no display is needed; these tests look at a field's state
        // and never draw it.
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // Each test must have closed its fonts and destroyed its fields by now, since a font may
        // not be closed after TTF_Quit.
        TTF_Quit();
        SDL_Quit();
    }
};

TEST_F(SettingsField, BelowFullDensityEachLaunchDrawsOneMoreValue)
{
    const RainSettings s = Settings({{"density", "40"}, {"charset", "binary"}});
    srand(9);
    Rain *rain = Rain_CreateWith(W, H, &s, 16);
    ASSERT_NE(rain, nullptr);
    // The first value after all the launches. If the replay below draws one value too many or too
    // few, its own next value no longer matches.
    const int next = rand();
    srand(9);
    int shown = 0;
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn &col = rain->columns[i];
        // The replay has to keep the order of the launch: speed, length, one value for each glyph,
        // then whether the column shows. A rand() of 23 would give a speed of 23 % 10 + 5 = 8, and
        // as a length 13.
        EXPECT_EQ(col.speed, rand() % 10 + 5);
        EXPECT_EQ(col.length, rand() % 10 + 10);
        for (int k = 0; k < col.length; k++) {
            EXPECT_EQ(col.glyphs[k], RainGlyph_Slot(rand() % 2)) << "slot " << k;
        }
        // Drawn last. Remainders 0 to 39 show the column, so 23 would show it and 63 would hide
        // it.
        EXPECT_EQ(col.shown, rand() % 100 < 40) << "column " << i;
        shown += col.shown;
    }
    EXPECT_EQ(rand(), next) << "one value more a launch, and nothing else";
    // With every column shown, or none, the comparison above would say little about density.
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, rain->column_count);
    Rain_Destroy(rain);
}

TEST_F(SettingsField, ASeedGivesItsOwnRainEveryTime)
{
    const RainSettings a = Settings({{"seed", "1280"}}), b = Settings({{"seed", "1281"}});
    std::vector<int> runs[3];
    const RainSettings *which[3] = {&a, &a, &b};
    for (int run = 0; run < 3; run++) {
        // All three runs start from the same state, so a difference between the first and the
        // third can only come from their seeds.
        srand(77);  // whatever came before
        Rain *rain = Rain_CreateWith(W, H, which[run], 16);
        ASSERT_NE(rain, nullptr);
        for (int t = 0; t < 50; t++) {
            Rain_Tick(rain);
        }
        for (int i = 0; i < rain->column_count; i++) {
            runs[run].push_back(rain->columns[i].y);
            runs[run].push_back(rain->columns[i].glyphs[rain->columns[i].head]);
        }
        Rain_Destroy(rain);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0], runs[2]);
}

TEST_F(SettingsField, RingsHoldPlacesInTheSetOnly)
{
    const RainSettings s = Settings({{"charset", "hex"}});
    srand(4);
    Rain *rain = Rain_CreateWith(W, H, &s, 16);
    ASSERT_NE(rain, nullptr);
    int seen[16] = {};
    // Long enough for each of the 16 places to turn up at the head of some column.
    for (int t = 0; t < 600; t++) {
        Rain_Tick(rain);
        for (int i = 0; i < rain->column_count; i++) {
            const RainColumn &col = rain->columns[i];
            const int index = RainGlyph_Index(col.glyphs[col.head]);
            // Has to stop the test, because index is used on the next line to reach into an array
            // of 16.
            ASSERT_LT(index, 16);
            seen[index]++;
        }
    }
    for (int i = 0; i < 16; i++) {
        EXPECT_GT(seen[i], 0) << "no " << (char)rain->glyph_set[i];
    }
    Rain_Destroy(rain);
}

// Each set is drawn by one embedded face, and its cells are as big as its
// biggest character there.
TEST_F(SettingsField, EverySetHasAFaceAndCellsItsGlyphsFit)
{
    const char *sets[] = {"ascii", "katakana", "digits", "binary", "hex"};
    for (const char *name : sets) {
        SCOPED_TRACE(name);
        const RainSettings s = Settings({{"charset", name}});
        Uint32 set[RAIN_SET_MAX];
        const int count = RainSettings_Glyphs(&s, set);
        // Set to a value that is not expected, so that the 0 checked below must have come from
        // RainFont_Open.
        Uint32 missing = 1;
        TTF_Font *font = RainFont_Open(set, count, 24, &missing);
        ASSERT_NE(font, nullptr) << SDL_GetError();
        EXPECT_EQ(missing, 0u);
        // The widest and the tallest may be different characters, so the two are tracked
        // separately.
        int widest = 0, tallest = 0;
        for (int i = 0; i < count; i++) {
            char text[5];
            int w, h;
            RainUtf8_Encode(set[i], text);
            ASSERT_EQ(TTF_SizeUTF8(font, text, &w, &h), 0);
            widest = SDL_max(widest, w);
            tallest = SDL_max(tallest, h);
        }
        TTF_CloseFont(font);
        Rain *rain = Rain_CreateWith(W, H, &s, 24);
        ASSERT_NE(rain, nullptr) << SDL_GetError();
        // The default set is the exception: its cell is measured from "W" alone and not from its
        // biggest character.
        if (s.charset == RAIN_CHARSET_ASCII) {
            int w, h;
            ASSERT_EQ(TTF_SizeText(rain->font, "W", &w, &h), 0);
            EXPECT_EQ(rain->cell_w, w) << "the default set's cell is its W";
            EXPECT_EQ(rain->cell_h, h);
        } else {
            EXPECT_EQ(rain->cell_w, widest);
            EXPECT_EQ(rain->cell_h, tallest);
        }
        // Only whole columns count. With cells 15 pixels wide, 800 / 15 gives 53 columns and
        // leaves 5 pixels over.
        EXPECT_EQ(rain->column_count, W / rain->cell_w);
        Rain_Destroy(rain);
    }
}

TEST_F(SettingsField, ASetNoFaceHasIsRefusedByItsFirstMissingCharacter)
{
    const struct {
        const char *chars;
        Uint32 missing;  // 0: each face has some, neither all
        const char *says;
    } cases[] = {
        {"ab\xe2\x98\x83", 0x2603, "\"\xe2\x98\x83\" (U+2603)"},
        {"A\xef\xbd\xb1", 0, "no one embedded face has them all"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chars);
        const RainSettings s = Settings({{"chars", c.chars}});
        // 1 is neither of the expected answers, so the call must have written missing even when
        // the answer is 0.
        Uint32 missing = 1;
        EXPECT_EQ(RainFont_Open(s.chars, s.char_count, 16, &missing), nullptr);
        EXPECT_EQ(missing, c.missing);
        char line[512] = "";
        EXPECT_EQ(RainSettings_CheckFaces(&s, line, sizeof line), 0);
        EXPECT_NE(strstr(line, "--chars"), nullptr) << line;
        EXPECT_NE(strstr(line, c.says), nullptr) << line;
        // The same set is refused at all three levels: opening the font, checking the settings,
        // and creating the field.
        EXPECT_EQ(Rain_CreateWith(W, H, &s, 16), nullptr);
    }
    // The yen and pound signs lie outside ASCII, which shows that such characters are not refused
    // as a class.
    const RainSettings fine = Settings({{"chars", "\xc2\xa5\xc2\xa3"}});  // in Liberation
    char line[512] = "";
    EXPECT_EQ(RainSettings_CheckFaces(&fine, line, sizeof line), 1) << line;
}

// The window's cached drawing and the saver's painter against the reference,
// for fields made with settings; as Identity, under whichever renderer the
// tests were asked for.
class IdentitySettings : public ::testing::Test
{
  protected:
    TestRenderer target;

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(UseDefaultRenderer ? SDL_INIT_VIDEO : SDL_INIT_EVENTS), 0)
            << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
        ASSERT_TRUE(target.Create(W, H)) << SDL_GetError();
    }
    void TearDown() override
    {
        // The field goes first because it holds a font, which must be closed before TTF_Quit, and
        // while the renderer it was drawn with still exists. The null keeps the next test, which
        // destroys ActiveRain before making its own field, from freeing this one again.
        Rain_Destroy(ActiveRain);
        ActiveRain = nullptr;
        target.Destroy();
        TTF_Quit();
        SDL_Quit();
    }

    std::vector<Uint32> Read()
    {
        std::vector<Uint32> pixels((size_t)W * H);
        EXPECT_EQ(SDL_RenderReadPixels(target.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       pixels.data(), W * 4),
                  0);
        // Drops the alpha byte, so that only red, green and blue are compared.
        for (Uint32 &p : pixels) {
            p &= 0xFFFFFF;
        }
        return pixels;
    }
    // Clears to black first, so nothing of the previous drawing is left under this one. The pixels
    // are read before any present, since the back buffer's contents are not defined after one.
    std::vector<Uint32> Draw(void (*draw)(SDL_Renderer *))
    {
        SDL_SetRenderDrawColor(target.renderer, 0, 0, 0, 255);
        SDL_RenderClear(target.renderer);
        draw(target.renderer);
        return Read();
    }
};

// Counts the pixels that differ. Both images must be the same size, as b is indexed by the length
// of a.
size_t Differ(const std::vector<Uint32> &a, const std::vector<Uint32> &b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) {
        n += a[i] != b[i];
    }
    return n;
}

TEST_F(IdentitySettings, FieldsWithSettingsDrawTheReferencePixels)
{
    // At 24 points most glyphs are 14 pixels wide in 15-pixel cells, and a
    // scaled copy whose sample lands exactly between two texels is rounded by
    // a GPU according to where the cell lies: a cached cell then differs from
    // one drawn anew in place by a texel column here and there. The software
    // renderer steps in whole numbers and is exact.
    const struct {
        const char *name;
        std::vector<std::pair<const char *, const char *>> values;
        int points;
        bool on_gpu;
    } cases[] = {
        {"amber", {{"color", "amber"}}, 16, true},
        {"blue, 20 points", {{"color", "blue"}, {"size", "20"}}, 20, true},
        {"green, 24 points", {{"size", "24"}}, 24, false},
        {"katakana", {{"charset", "katakana"}, {"color", "#40c0ff"}}, 16, true},
        {"binary, 48 points", {{"charset", "binary"}}, 48, true},
        {"hex, sparse", {{"charset", "hex"}, {"density", "30"}}, 20, true},
        {"own characters", {{"chars", "\xc2\xa5$\xe2\x82\xac"}}, 16, true},
        {"smallest", {{"charset", "digits"}, {"color", "white"}}, 6, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RainSettings s = Settings(c.values);
        srand(3);
        Rain_Destroy(ActiveRain);
        ActiveRain = Rain_CreateWith(W, H, &s, c.points);
        ASSERT_NE(ActiveRain, nullptr) << SDL_GetError();
        // All ticks come before the first drawing. None may come between the drawings, which have
        // to show the same moment.
        for (int t = 0; t < 150; t++) {
            Rain_Tick(ActiveRain);
        }
        const std::vector<Uint32> reference = Draw(Reference_RainDraw);
        const std::vector<Uint32> fast = Draw(Rain_Draw);
        size_t lit = 0;
        // Two black images would match as well, so the reference must have more than 1000 lit
        // pixels out of 480000.
        for (Uint32 p : reference) {
            lit += p != 0;
        }
        EXPECT_GT(lit, 1000u) << "too little to prove anything";
        SDL_RendererInfo info;
        SDL_GetRendererInfo(target.renderer, &info);
        const bool software = info.flags & SDL_RENDERER_SOFTWARE;
        // Skips the painter's comparison too, not just the one of the cached drawing.
        if (!software && !c.on_gpu) {
            continue;
        }
        EXPECT_EQ(Differ(fast, reference), 0u) << target.Name();

        // The saver's painting, where its rounding is the renderer's (a GPU's).
        if (software) {
            continue;
        }
        SDL_Surface *surface =
            SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        RainPainter *painter = RainPainter_Create(ActiveRain, surface->format);
        ASSERT_NE(painter, nullptr) << SDL_GetError();
        int count = 0;
        RainPainter_Paint(painter, ActiveRain, surface, &count);
        // Copies the surface as one run of pixels, which relies on its rows having no padding: 800
        // pixels of 4 bytes are a pitch of 3200.
        std::vector<Uint32> painted((const Uint32 *)surface->pixels,
                                    (const Uint32 *)surface->pixels + W * H);
        // Masked in the same way as Read does it, or the alpha bytes could make equal colours
        // differ.
        for (Uint32 &p : painted) {
            p &= 0xFFFFFF;
        }
        EXPECT_EQ(Differ(painted, reference), 0u) << "painter";
        // The painter was created with the surface's format, so it goes before the surface that
        // owns it.
        RainPainter_Destroy(painter);
        SDL_FreeSurface(surface);
    }
}

}  // namespace

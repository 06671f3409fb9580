// SPDX-License-Identifier: Zlib
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "platform/resource.h"

// The embedded fonts, opened as the program opens them, at 16 points (16
// pixels to the em at SDL_ttf's 72 dpi).
class Font : public ::testing::Test
{
  protected:
    static constexpr int kSize = 16;
    static constexpr Uint32 kFirstKatakana = 0xFF66, kLastKatakana = 0xFF9D;
    TTF_Font *font = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
    }

    void TearDown() override
    {
        TTF_CloseFont(font);
        TTF_Quit();
    }

    void Open(int name)
    {
        font =
            TTF_OpenFontIndexRW(OpenResourceStream(nullptr, name, RESOURCE_TYPE_FONT), 1, kSize, 0);
        ASSERT_NE(font, nullptr) << SDL_GetError();
    }
};

TEST_F(Font, KatakanaFaceDrawsEveryHalfWidthKatakanaHalfAnEmWide)
{
    Open(RESOURCE_KATAKANA_FONT);
    for (Uint32 ch = kFirstKatakana; ch <= kLastKatakana; ch++) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << std::uppercase << ch);
        ASSERT_NE(TTF_GlyphIsProvided32(font, ch), 0);
        int minx, maxx, miny, maxy, advance;
        ASSERT_EQ(TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance), 0)
            << SDL_GetError();
        EXPECT_EQ(advance * 2, kSize);
        EXPECT_LT(minx, maxx);  // an outline, not a blank
        EXPECT_LT(miny, maxy);
    }
}

// Why the second face is there at all.
TEST_F(Font, MainFaceHasNoHalfWidthKatakana)
{
    Open(RESOURCE_FONT);
    EXPECT_NE(TTF_GlyphIsProvided32(font, 'A'), 0);
    for (Uint32 ch = kFirstKatakana; ch <= kLastKatakana; ch++) {
        EXPECT_EQ(TTF_GlyphIsProvided32(font, ch), 0) << "U+" << std::hex << ch;
    }
}

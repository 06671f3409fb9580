// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "app/app.h"
#include "log_capture.h"
#include "platform/linux/module.h"

// The title is read in the encoding of the user's locale, taken from the
// environment at the time of the call.
class Title : public ::testing::Test
{
  protected:
    // setenv changes the environment of the whole process, so without this the locale of the last
    // case would still be in force for tests that run later in the same binary.
    void TearDown() override
    {
        unsetenv("LC_ALL");
    }

    // Gives the title as it stands after App_ConvertTitle. The buffer starts out holding "TuqWin",
    // so getting that back means the text was refused and the old title kept, while anything else
    // is what the conversion wrote.
    static std::string Convert(const char *locale, const std::string &text)
    {
        setenv("LC_ALL", locale, 1);
        char title[APP_TITLE_SIZE];
        SDL_strlcpy(title, "TuqWin", sizeof title);
        App_ConvertTitle(title, text.c_str());
        return title;
    }
};

TEST_F(Title, ConvertedOrLeftAsItWas)
{
    const std::string e_acute = "\xC3\xA9";
    // 255 times a two-byte character makes 510 bytes. With "a" added that is 511 and a NUL, which
    // just fills 512; with "ab" it is one byte too many. Counted in characters, both would fit
    // easily.
    std::string utf8_510;
    for (int i = 0; i < 255; i++) {
        utf8_510 += e_acute;
    }
    struct Case {
        const char *locale;
        std::string text;
        std::string title;
    } cases[] = {
        {"C", "Tevrin", "Tevrin"},
        {"C.UTF-8", "Tevrin", "Tevrin"},
        {"C.UTF-8", e_acute, e_acute},                              // UTF-8 comes back unchanged
        {"C.UTF-8", std::string(511, 'a'), std::string(511, 'a')},  // 512 bytes with the NUL
        {"C.UTF-8", std::string(512, 'a'), "TuqWin"},               // 513
        {"C.UTF-8", utf8_510 + "a", utf8_510 + "a"},                // 512 counted in bytes
        {"C.UTF-8", utf8_510 + "ab", "TuqWin"},
        {"C.UTF-8", "Tev\xFFrin", "TuqWin"},        // not valid in the codeset
        {"C.UTF-8", "\xF7\x9F\x8C\xA7", "TuqWin"},  // past U+10FFFF
        {"C.UTF-8", "\xED\xA0\x80", "TuqWin"},      // a lone surrogate
        {"C", "Tev\xE9rin", "TuqWin"},              // ASCII has no 0xE9
        {"xx_NOWHERE.UTF-8", "Tevrin", "Tevrin"},   // an unknown locale reads as "C"
        {"xx_NOWHERE.UTF-8", e_acute, "TuqWin"},
        {"C", "", ""},
    };
    // The last row matters for the empty text: it converts to an empty title and does not count as
    // a refusal, which would have left "TuqWin".
    for (const Case &c : cases) {
        EXPECT_EQ(Convert(c.locale, c.text), c.title)
            << c.locale << ", " << c.text.size() << " bytes";
    }
}

TEST_F(Title, ConversionClearsTheOldTitle)
{
    setenv("LC_ALL", "C", 1);
    char title[APP_TITLE_SIZE];
    // Every byte is made non-zero and no NUL is left, so each zero found below must have been
    // written by the call.
    memset(title, 'x', sizeof title);
    App_ConvertTitle(title, "Tevrin");
    EXPECT_STREQ(title, "Tevrin");
    // sizeof counts the NUL, so this starts at byte 7, just past the terminator that the string
    // comparison has already covered.
    for (size_t i = sizeof "Tevrin"; i < sizeof title; i++) {
        ASSERT_EQ(title[i], 0) << "byte " << i;
    }
}

static const unsigned char kBytes[] = {1, 2, 3, 4, 5};
// The icon points at real bytes but has size 0, so its size alone marks it as empty.
static const Platform_Resource kResources[] = {
    {101, RESOURCE_TYPE_FONT, kBytes, sizeof kBytes},
    {102, RESOURCE_TYPE_ICON, kBytes, 0},
};
static const Platform_Module kModule = {kResources, 2};

TEST(Resources, StreamOnlyOverWhatIsThereAndNotEmpty)
{
    struct Case {
        ModuleHandle module;
        int name, type;
        Sint64 size;  // -1: no stream
    } cases[] = {
        {&kModule, 101, RESOURCE_TYPE_FONT, 5},
        {&kModule, 102, RESOURCE_TYPE_ICON, -1},               // empty
        {&kModule, 101, RESOURCE_TYPE_ICON, -1},               // name with another type
        {&kModule, 103, RESOURCE_TYPE_FONT, -1},               // absent
        {nullptr, RESOURCE_FONT, RESOURCE_TYPE_FONT, 307996},  // the executable's own
        {nullptr, RESOURCE_ICON, RESOURCE_TYPE_ICON, -2},      // present, any size
        {nullptr, RESOURCE_FONT, RESOURCE_TYPE_ICON, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "/" << c.type);
        SDL_RWops *stream = OpenResourceStream(c.module, c.name, c.type);
        if (c.size == -1) {
            EXPECT_EQ(stream, nullptr);
            continue;
        }
        ASSERT_NE(stream, nullptr);
        // Only -2 falls through to the other branch, where the exact size is left open and the
        // stream just has to hold something.
        if (c.size >= 0) {
            EXPECT_EQ(SDL_RWsize(stream), c.size);
        } else {
            EXPECT_GT(SDL_RWsize(stream), 0);
        }
        SDL_RWclose(stream);
    }
}

TEST(Resources, StreamIsReadOnlyOverTheBytesThemselves)
{
    SDL_RWops *stream = OpenResourceStream(&kModule, 101, RESOURCE_TYPE_FONT);
    ASSERT_NE(stream, nullptr);
    unsigned char buffer[5] = {};
    EXPECT_EQ(SDL_RWread(stream, buffer, 1, 5), 5u);
    EXPECT_EQ(memcmp(buffer, kBytes, 5), 0);
    EXPECT_EQ(SDL_RWseek(stream, 0, RW_SEEK_SET), 0);
    // The seek has put the position back at 0, so a write that got through would turn the first
    // byte from 1 into 'x', which the next check would see.
    EXPECT_EQ(SDL_RWwrite(stream, "x", 1, 1), 0u);
    EXPECT_EQ(kBytes[0], 1);
    SDL_RWclose(stream);
}

TEST(Resources, MissingResourceLogsNothing)
{
    // Has to exist before the two calls, which cover both ways to get no stream: a name that is
    // absent and a resource that is empty.
    LogCapture log;
    EXPECT_EQ(OpenResourceStream(&kModule, 103, RESOURCE_TYPE_FONT), nullptr);
    EXPECT_EQ(OpenResourceStream(&kModule, 102, RESOURCE_TYPE_ICON), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

// SPDX-License-Identifier: Zlib
// The Windows saver's settings as registry values: each read as the registry
// holds it, a value that cannot be used left for its default with a line, and
// what is written read back the same.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "rain/settings.h"
#include "saver/windows/values.h"

namespace {

// Checks both directions of the exchange: SaverValue_Take puts a typed value into the settings or
// refuses it, and SaverValue_Give produces the value to be stored. Both are called with plain text
// and numbers, so no test opens a registry key. Values are looked up by name, which keeps the
// tests independent of the order of SAVER_VALUE, and settings are compared field by field. Each
// test starts from RainSettings_Default, so a setting that was not taken shows as its default.
int Index(const char *name)
{
    for (int i = 0; i < SAVER_VALUES; i++) {
        if (strcmp(SAVER_VALUE[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// A memcmp of the whole struct would also compare padding and the unused tail of chars. The count
// is compared before the characters, so by the time memcmp runs both sets have the same length.
bool Same(const RainSettings &a, const RainSettings &b)
{
    return memcmp(a.color, b.color, sizeof a.color) == 0 && a.speed == b.speed &&
           a.density == b.density && a.size == b.size && a.charset == b.charset &&
           a.char_count == b.char_count &&
           memcmp(a.chars, b.chars, sizeof a.chars[0] * (size_t)a.char_count) == 0 &&
           a.glow == b.glow;
}

// A set of own characters one past the most a set may hold.
std::string TooMany()
{
    std::string text;
    // The <= gives RAIN_SET_MAX + 1 turns. Each adds a different character, so the set would stay
    // too big even if repeats were dropped.
    for (uint32_t c = 0x100; c <= 0x100 + RAIN_SET_MAX; c++) {
        // The longest UTF-8 sequence is four bytes, and the append below needs the NUL after it.
        char utf8[5];
        RainUtf8_Encode(c, utf8);
        text += utf8;
    }
    return text;
}

}  // namespace

TEST(SaverValues, NamedAndTypedAsTheSettings)
{
    const struct {
        const char *name;
        SaverValueType type;
    } expected[] = {
        {"color", SAVER_VALUE_TEXT},     {"speed", SAVER_VALUE_NUMBER},
        {"density", SAVER_VALUE_NUMBER}, {"size", SAVER_VALUE_NUMBER},
        {"charset", SAVER_VALUE_TEXT},   {"chars", SAVER_VALUE_TEXT},
        {"glow", SAVER_VALUE_NUMBER},
    };
    // Seven values in all, and seven different names found below, leave no room for a value this
    // table does not know.
    ASSERT_EQ(SAVER_VALUES, 7);
    for (const auto &e : expected) {
        const int i = Index(e.name);
        ASSERT_GE(i, 0) << e.name;
        EXPECT_EQ(SAVER_VALUE[i].type, e.type) << e.name;
    }
}

TEST(SaverValues, UsableValuesAreTakenOthersLeaveTheDefaultWithALine)
{
    // Must outlive the table, which keeps only a pointer to its characters.
    const std::string too_many = TooMany();
    // Limits are tried from both sides, such as speed 120 taken and 121 refused. 4294967295 is
    // there because it becomes -1 when converted to a 32-bit int, and would then pass a check of
    // the upper limit alone. The type has to match as well: the text "60" is no speed, although
    // the number 60 is.
    const struct {
        const char *name;
        SaverValueType type;
        const char *text;
        uint32_t number;
        bool taken;
        const char *then;  // the setting's text afterwards
    } cases[] = {
        {"color", SAVER_VALUE_TEXT, "amber", 0, true, "amber"},
        {"color", SAVER_VALUE_TEXT, "#0a0b0c", 0, true, "#0a0b0c"},
        {"color", SAVER_VALUE_TEXT, "#12", 0, false, "green"},
        {"color", SAVER_VALUE_NUMBER, "", 0xffb000, false, "green"},
        {"speed", SAVER_VALUE_NUMBER, "", 60, true, "60"},
        {"speed", SAVER_VALUE_NUMBER, "", 120, true, "120"},
        {"speed", SAVER_VALUE_NUMBER, "", 0, false, "30"},
        {"speed", SAVER_VALUE_NUMBER, "", 121, false, "30"},
        {"speed", SAVER_VALUE_NUMBER, "", 4294967295u, false, "30"},
        {"speed", SAVER_VALUE_TEXT, "60", 0, false, "30"},  // a string where a number belongs
        {"speed", SAVER_VALUE_OTHER, "", 60, false, "30"},
        {"density", SAVER_VALUE_NUMBER, "", 1, true, "1"},
        {"density", SAVER_VALUE_NUMBER, "", 101, false, "100"},
        {"size", SAVER_VALUE_NUMBER, "", 24, true, "24"},
        {"size", SAVER_VALUE_NUMBER, "", 96, true, "96"},
        {"size", SAVER_VALUE_NUMBER, "", 5, false, "auto"},
        {"size", SAVER_VALUE_NUMBER, "", 97, false, "auto"},
        {"size", SAVER_VALUE_TEXT, "auto", 0, false, "auto"},
        {"charset", SAVER_VALUE_TEXT, "katakana", 0, true, "katakana"},
        {"charset", SAVER_VALUE_TEXT, "kanji", 0, false, "ascii"},
        {"charset", SAVER_VALUE_NUMBER, "", 1, false, "ascii"},
        {"charset", SAVER_VALUE_TEXT, "film", 0, true, "film"},
        {"glow", SAVER_VALUE_NUMBER, "", 100, true, "100"},
        {"glow", SAVER_VALUE_NUMBER, "", 101, false, "0"},
        {"glow", SAVER_VALUE_NUMBER, "", 4294967295u, false, "0"},
        {"glow", SAVER_VALUE_TEXT, "60", 0, false, "0"},
        {"chars", SAVER_VALUE_TEXT, "01", 0, true, "01"},
        {"chars", SAVER_VALUE_TEXT, "\xef\xbd\xb1\xef\xbd\xb2", 0, true,
         "\xef\xbd\xb1\xef\xbd\xb2"},
        {"chars", SAVER_VALUE_TEXT, too_many.c_str(), 0, false, ""},
        {"chars", SAVER_VALUE_TEXT, "", 0, false, ""},
        {"chars", SAVER_VALUE_TEXT, "ab\xe2\x98\x83", 0, false, ""},  // no face has the snowman
        {"chars", SAVER_VALUE_TEXT, "A\xef\xbd\xb1", 0, false, ""},   // no one face has both
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text + " " + std::to_string(c.number));
        RainSettings s, before;
        RainSettings_Default(&s, 0);
        // A copy taken before the call, to show that a refusal changes nothing, not even a setting
        // other than the one named.
        before = s;
        // Starts empty, so that a taken value can be seen to have written no line.
        char line[512] = "";
        EXPECT_EQ(SaverValue_Take(&s, Index(c.name), c.type, c.text, c.number, line, sizeof line),
                  c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_STREQ(line, "");
        } else {
            EXPECT_TRUE(Same(s, before)) << "a refused value stuck";
            EXPECT_NE(strstr(line, c.name), nullptr) << "the line names the value: " << line;
            EXPECT_EQ(strchr(line, '\n'), nullptr) << "one line: " << line;
            EXPECT_LT(strlen(line), 300u) << "a short line: " << line;
        }
        char text[1100] = "";
        // Reads the setting back by name, which shows that the value reached the right setting: a
        // speed of 60 reads "60", and a refused size still reads "auto".
        RainSettings_Text(&s, c.name, text, sizeof text);
        EXPECT_STREQ(text, c.then);
    }
}

TEST(SaverValues, SizeZeroIsAutoOverAStoredSize)
{
    RainSettings s;
    // Starts from 24 and not from 0, as a call that did nothing would otherwise pass.
    RainSettings_Default(&s, 24);
    char line[512];
    ASSERT_EQ(SaverValue_Take(&s, Index("size"), SAVER_VALUE_NUMBER, "", 0, line, sizeof line), 1);
    EXPECT_EQ(s.size, 0);
}

TEST(SaverValues, WhatIsWrittenReadsBackTheSame)
{
    // Apart from the second set's "auto", every value here differs from its default, so one lost
    // between writing and reading shows up in the final comparison.
    const struct {
        const char *name, *value;
    } chosen[][7] = {
        {{"color", "amber"},
         {"speed", "60"},
         {"density", "50"},
         {"size", "24"},
         {"charset", "katakana"},
         {"chars", "01"},
         {"glow", "100"}},
        {{"color", "#123456"},
         {"speed", "1"},
         {"density", "1"},
         {"size", "auto"},
         {"charset", "film"},
         {"chars", "\xef\xbd\xb1"},
         {"glow", "7"}},
    };
    for (const auto &set : chosen) {
        RainSettings s;
        RainSettings_Default(&s, 0);
        char why[200];
        for (const auto &c : set) {
            ASSERT_EQ(RainSettings_Set(&s, c.name, c.value, why, sizeof why), RAIN_SETTING_SET);
        }
        // Begins at the defaults and gets nothing from s except what passes through Give and Take.
        RainSettings read;
        RainSettings_Default(&read, 0);
        for (int i = 0; i < SAVER_VALUES; i++) {
            SCOPED_TRACE(SAVER_VALUE[i].name);
            char text[1100] = "", line[512] = "";
            // 12345 is beyond what speed, density, size and glow accept, so if Give failed to
            // write a number, Take would refuse this one instead of quietly passing it.
            uint32_t number = 12345;
            ASSERT_EQ(SaverValue_Give(&s, i, text, sizeof text, &number), 1);
            EXPECT_EQ(
                SaverValue_Take(&read, i, SAVER_VALUE[i].type, text, number, line, sizeof line), 1)
                << line;
        }
        EXPECT_TRUE(Same(read, s));
    }
}

TEST(SaverValues, NoOwnCharactersGiveNoValue)
{
    RainSettings s;
    RainSettings_Default(&s, 0);
    char text[64];
    uint32_t number;
    // A return of 0 means there is nothing to store. An automatic size is different: it does give
    // a value, the number 0, which Take turns back into auto.
    EXPECT_EQ(SaverValue_Give(&s, Index("chars"), text, sizeof text, &number), 0);
    EXPECT_EQ(SaverValue_Give(&s, Index("size"), text, sizeof text, &number), 1);
    EXPECT_EQ(number, 0u) << "auto";
}

// SPDX-License-Identifier: Zlib
// The settings' text: what each takes and refuses, on its own and from a
// command line, and what the taken values make of the characters and size.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "rain/settings.h"

namespace {

// One attempt at a setting. The test that runs the rows works out from the result alone whether
// the record may change and whether a text of accepted values must come back, so a new row needs
// nothing besides these three.
struct Case {
    const char *name;
    const char *value;
    // UNKNOWN is for a name that is no setting, BAD for a known name with a value it refuses.
    RainSettingResult result;
};

// Ranges are tried at both ends and one step past: speed takes 1 and 120 but not 0 or 121. A seed
// of 4294967296 is one more than 32 bits hold and must be refused, not wrapped to 0. Numbers are
// bare digits, so a sign, a leading space or a trailing letter is refused, and names such as
// green, auto and film must match in case, while hex digits may be of either.
const Case kCases[] = {
    {"color", "green", RAIN_SETTING_SET},
    {"color", "amber", RAIN_SETTING_SET},
    {"color", "#A0b1C2", RAIN_SETTING_SET},
    {"color", "#12", RAIN_SETTING_BAD},
    {"color", "#12345g", RAIN_SETTING_BAD},
    {"color", "#1234567", RAIN_SETTING_BAD},
    {"color", "Green", RAIN_SETTING_BAD},
    {"color", "chartreuse", RAIN_SETTING_BAD},
    {"speed", "1", RAIN_SETTING_SET},
    {"speed", "120", RAIN_SETTING_SET},
    {"speed", "0", RAIN_SETTING_BAD},
    {"speed", "121", RAIN_SETTING_BAD},
    {"speed", "", RAIN_SETTING_BAD},
    {"speed", "+5", RAIN_SETTING_BAD},
    {"speed", " 5", RAIN_SETTING_BAD},
    {"speed", "5x", RAIN_SETTING_BAD},
    {"speed", "99999999999999999999", RAIN_SETTING_BAD},
    {"density", "1", RAIN_SETTING_SET},
    {"density", "100", RAIN_SETTING_SET},
    {"density", "0", RAIN_SETTING_BAD},
    {"density", "101", RAIN_SETTING_BAD},
    {"size", "6", RAIN_SETTING_SET},
    {"size", "96", RAIN_SETTING_SET},
    {"size", "auto", RAIN_SETTING_SET},
    {"size", "5", RAIN_SETTING_BAD},
    {"size", "97", RAIN_SETTING_BAD},
    {"size", "Auto", RAIN_SETTING_BAD},
    {"charset", "katakana", RAIN_SETTING_SET},
    {"charset", "hex", RAIN_SETTING_SET},
    {"charset", "kanji", RAIN_SETTING_BAD},
    {"charset", "film", RAIN_SETTING_SET},
    {"charset", "Film", RAIN_SETTING_BAD},
    {"chars", "01", RAIN_SETTING_SET},
    {"chars", "\xef\xbd\xb1\xef\xbd\xb2", RAIN_SETTING_SET},  // two katakana
    {"chars", "", RAIN_SETTING_BAD},
    {"chars", "aba", RAIN_SETTING_BAD},           // not distinct
    {"chars", "a\xff", RAIN_SETTING_BAD},         // no UTF-8
    {"chars", "\xc0\xaf", RAIN_SETTING_BAD},      // overlong "/"
    {"chars", "\xed\xa0\x80", RAIN_SETTING_BAD},  // a surrogate
    {"chars", "\xe3\x82", RAIN_SETTING_BAD},      // cut short
    {"seed", "0", RAIN_SETTING_SET},
    {"seed", "4294967295", RAIN_SETTING_SET},
    {"seed", "4294967296", RAIN_SETTING_BAD},
    {"seed", "-1", RAIN_SETTING_BAD},
    {"glow", "0", RAIN_SETTING_SET},
    {"glow", "100", RAIN_SETTING_SET},
    {"glow", "101", RAIN_SETTING_BAD},
    {"glow", "-1", RAIN_SETTING_BAD},
    {"glow", "bright", RAIN_SETTING_BAD},
    {"glow", "", RAIN_SETTING_BAD},
    {"colour", "green", RAIN_SETTING_UNKNOWN},
    {"", "1", RAIN_SETTING_UNKNOWN},
};

// Goes field by field, as a memcmp of the whole record would also take in padding and the entries
// of chars past char_count. A field added to RainSettings has to be added here too, or a refused
// value that changes it goes unnoticed.
bool Same(const RainSettings &a, const RainSettings &b)
{
    // The counts are compared before the characters: && stops at a difference, so the second
    // memcmp runs only when a's length is also b's.
    return memcmp(a.color, b.color, sizeof a.color) == 0 && a.speed == b.speed &&
           a.density == b.density && a.size == b.size && a.charset == b.charset &&
           a.char_count == b.char_count &&
           memcmp(a.chars, b.chars, sizeof a.chars[0] * (size_t)a.char_count) == 0 &&
           a.seeded == b.seeded && a.seed == b.seed && a.glow == b.glow;
}

TEST(Settings, EachTakesItsValuesAndRefusesOthersUnchanged)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        RainSettings settings, before;
        // Fresh defaults for each row, so no row depends on what an earlier one set.
        RainSettings_Default(&settings, 16);
        before = settings;
        // Begins empty, so that any text found after the call was written by it.
        char accepts[200] = "";
        EXPECT_EQ(RainSettings_Set(&settings, c.name, c.value, accepts, sizeof accepts), c.result);
        if (c.result != RAIN_SETTING_SET) {
            EXPECT_TRUE(Same(settings, before)) << "a refused value stuck";
        }
        // Only a bad value is answered with what the setting takes; a value that was set and an
        // unknown name both leave the text empty.
        EXPECT_EQ(accepts[0] != '\0', c.result == RAIN_SETTING_BAD) << accepts;
    }
}

// One record goes through all the calls, so a later value also has to replace an earlier one, as
// the second colour does the first.
TEST(Settings, ValuesLandWhereTheyMean)
{
    RainSettings s;
    RainSettings_Default(&s, 16);
    char why[200];
    ASSERT_EQ(RainSettings_Set(&s, "color", "amber", why, sizeof why), RAIN_SETTING_SET);
    EXPECT_EQ(s.color[0], 0xff);
    EXPECT_EQ(s.color[1], 0xb0);
    EXPECT_EQ(s.color[2], 0x00);
    // Each pair of hex digits is one byte, the first pair going to color[0]: A0 gives 0xa0, b1
    // gives 0xb1.
    ASSERT_EQ(RainSettings_Set(&s, "color", "#A0b1C2", why, sizeof why), RAIN_SETTING_SET);
    EXPECT_EQ(s.color[0], 0xa0);
    EXPECT_EQ(s.color[1], 0xb1);
    EXPECT_EQ(s.color[2], 0xc2);
    // Auto is kept as 0, which no given size can be, since those run from 6 to 96.
    ASSERT_EQ(RainSettings_Set(&s, "size", "auto", why, sizeof why), RAIN_SETTING_SET);
    EXPECT_EQ(s.size, 0);
    ASSERT_EQ(RainSettings_Set(&s, "seed", "4294967295", why, sizeof why), RAIN_SETTING_SET);
    // A flag of its own tells that a seed was given, because 0 is a seed like any other.
    EXPECT_TRUE(s.seeded);
    EXPECT_EQ(s.seed, 4294967295u);
    // Four bytes but two characters. The last three decode as 0xF000 + (0x3D << 6) + 0x31 =
    // 0xFF71.
    ASSERT_EQ(RainSettings_Set(&s, "chars", "a\xef\xbd\xb1", why, sizeof why), RAIN_SETTING_SET);
    ASSERT_EQ(s.char_count, 2);
    EXPECT_EQ(s.chars[0], (uint32_t)'a');
    EXPECT_EQ(s.chars[1], 0xFF71u);
}

// The size handed to RainSettings_Default comes back unchanged in the record. The default
// characters are the codes 33 to 125, '!' to '}', which makes 93 and leaves out '~'.
TEST(Settings, DefaultsAreTheRainAsItAlwaysFell)
{
    RainSettings s;
    RainSettings_Default(&s, 16);
    EXPECT_EQ(s.color[0], 0);
    EXPECT_EQ(s.color[1], 255);
    EXPECT_EQ(s.color[2], 0);
    EXPECT_EQ(s.speed, 30);
    EXPECT_EQ(s.density, 100);
    EXPECT_EQ(s.size, 16);
    EXPECT_FALSE(s.seeded);
    EXPECT_EQ(s.glow, 0);
    EXPECT_EQ(RainSettings_Mirrored(&s), 0);
    // RainSettings_Glyphs is told no length, so the array has to have room for the largest set.
    uint32_t set[RAIN_SET_MAX];
    ASSERT_EQ(RainSettings_Glyphs(&s, set), 93);
    for (int i = 0; i < 93; i++) {
        EXPECT_EQ(set[i], (uint32_t)(33 + i));
    }
}

// The limit is on characters, not bytes: the text is 512 bytes long and still taken. The
// characters run from 0x100 to 0x1FF without a repeat, since a repeat would be refused for itself.
TEST(Settings, OwnCharactersAreCountedUpTo256)
{
    std::string text;
    for (uint32_t c = 0x100; c < 0x100 + 256; c++) {  // two bytes each
        // Four bytes for the longest UTF-8 character and one for the terminator, which the +=
        // below relies on.
        char utf8[5];
        RainUtf8_Encode(c, utf8);
        text += utf8;
    }
    RainSettings s;
    RainSettings_Default(&s, 16);
    char why[200];
    EXPECT_EQ(RainSettings_Set(&s, "chars", text.c_str(), why, sizeof why), RAIN_SETTING_SET);
    EXPECT_EQ(s.char_count, 256);
    EXPECT_EQ(s.chars[255], 0x1FFu);
    // Not yet among the characters, so it is the count of 257 that gets the text refused, not a
    // duplicate.
    text += "!";
    EXPECT_EQ(RainSettings_Set(&s, "chars", text.c_str(), why, sizeof why), RAIN_SETTING_BAD);
}

// Only the count and the two ends of each set are compared. For katakana these agree as 0xFF9D -
// 0xFF66 + 1 = 56; film has those 56 and 23 more.
TEST(Settings, EachSetHoldsItsCharactersInOrder)
{
    const struct {
        const char *charset;
        int count;
        uint32_t first, last;
    } sets[] = {
        {"ascii", 93, '!', '}'},  {"katakana", 56, 0xFF66, 0xFF9D},
        {"digits", 10, '0', '9'}, {"binary", 2, '0', '1'},
        {"hex", 16, '0', 'F'},    {"film", 79, 0xFF66, '_'},
    };
    for (const auto &expected : sets) {
        SCOPED_TRACE(expected.charset);
        RainSettings s;
        RainSettings_Default(&s, 16);
        char why[200];
        ASSERT_EQ(RainSettings_Set(&s, "charset", expected.charset, why, sizeof why),
                  RAIN_SETTING_SET);
        uint32_t set[RAIN_SET_MAX];
        ASSERT_EQ(RainSettings_Glyphs(&s, set), expected.count);
        EXPECT_EQ(set[0], expected.first);
        EXPECT_EQ(set[expected.count - 1], expected.last);
        // One's own characters win over any set.
        ASSERT_EQ(RainSettings_Set(&s, "chars", "xy", why, sizeof why), RAIN_SETTING_SET);
        // The charset chosen above is still in the record, yet only the two own characters are
        // returned.
        ASSERT_EQ(RainSettings_Glyphs(&s, set), 2);
        EXPECT_EQ(set[1], (uint32_t)'y');
    }
}

// RainSettings_Mirrored gives a count, not a list, so the mirrored characters must stand at the
// front of the set: entries 0 to 55 are the katakana and the others follow from 56. Reordering the
// set would mirror the wrong ones.
TEST(Settings, TheFilmSetMirrorsItsKatakanaAlone)
{
    RainSettings s;
    RainSettings_Default(&s, 16);
    char why[200];
    ASSERT_EQ(RainSettings_Set(&s, "charset", "film", why, sizeof why), RAIN_SETTING_SET);
    uint32_t set[RAIN_SET_MAX];
    ASSERT_EQ(RainSettings_Glyphs(&s, set), 79);
    EXPECT_EQ(RainSettings_Mirrored(&s), 56);
    EXPECT_EQ(set[55], 0xFF9Du);
    // 23 characters, which with the 56 katakana make the 79 asserted above. 0xA6 is the broken
    // bar, distinct from the '|' after it.
    const uint32_t rest[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8',  '9', 'Z', ':',
                             '.', '"', '=', '*', '+', '-', '<', '>', 0xA6, '|', '_'};
    for (int i = 0; i < 23; i++) {
        EXPECT_EQ(set[56 + i], rest[i]) << "at " << 56 + i;
    }
    // One's own characters are drawn as they are.
    ASSERT_EQ(RainSettings_Set(&s, "chars", "\xef\xbd\xb1", why, sizeof why), RAIN_SETTING_SET);
    // The own character is itself a katakana and the charset is still film, but neither gets it
    // mirrored.
    EXPECT_EQ(RainSettings_Mirrored(&s), 0);
}

// An auto size is 16 points times the scale, held between 6 and 96: 1.25 gives 20, 0.1 would give
// 1.6 and is raised to 6, 10 would give 160 and is lowered to 96. A scale of 0 counts as 1.
TEST(Settings, AutoSizeFollowsTheScaleWithinBounds)
{
    RainSettings s;
    RainSettings_Default(&s, 0);
    const struct {
        float scale;
        int points;
    } cases[] = {{1.0f, 16}, {2.0f, 32}, {1.5f, 24}, {1.25f, 20},
                 {0.0f, 16}, {0.1f, 6},  {10.0f, 96}};
    for (const auto &c : cases) {
        EXPECT_EQ(RainSettings_Points(&s, c.scale), c.points) << "scale " << c.scale;
    }
    s.size = 24;
    EXPECT_EQ(RainSettings_Points(&s, 2.0f), 24) << "a size given is kept";
}

// A command line as the programs read it: settings taken, others left.
struct Line {
    // Owns the characters argv points into, so the words must not be changed once the line is
    // built, and a copied Line would have an argv still pointing into the first one's words.
    std::vector<std::string> words;
    std::vector<char *> argv;
    explicit Line(std::vector<std::string> w) : words(std::move(w))
    {
        // By reference, since pointers into a loop copy would dangle after each round.
        for (std::string &word : words) {
            argv.push_back(&word[0]);
        }
        // Ends the list with a null as main's argv does; argc() doesn't count it.
        argv.push_back(nullptr);
    }
    int argc() const
    {
        return (int)words.size();
    }
};

// The index moves by as many words as were read: two for --speed 20, from 1 to 3, one for
// --color=amber, from 3 to 4, and none for -root.
TEST(Settings, OptionsComeAsTwoWordsOrOneWithAnEqualsSign)
{
    Line line({"tevrin", "--speed", "20", "--color=amber", "-root", "--chars=a=b"});
    RainSettings s;
    RainSettings_Default(&s, 16);
    char text[512];
    int at = 1;
    EXPECT_EQ(RainSettings_ReadOption(&s, line.argc(), line.argv.data(), &at, text, sizeof text),
              RAIN_OPTION_TAKEN);
    EXPECT_EQ(at, 3);
    EXPECT_EQ(s.speed, 20);
    EXPECT_EQ(RainSettings_ReadOption(&s, line.argc(), line.argv.data(), &at, text, sizeof text),
              RAIN_OPTION_TAKEN);
    EXPECT_EQ(at, 4);
    EXPECT_EQ(s.color[0], 0xff);
    EXPECT_EQ(RainSettings_ReadOption(&s, line.argc(), line.argv.data(), &at, text, sizeof text),
              RAIN_OPTION_OTHER);
    EXPECT_EQ(at, 4) << "what is not a setting is left where it is";
    // Stepping over a word that is no setting is left to the caller.
    at = 5;
    EXPECT_EQ(RainSettings_ReadOption(&s, line.argc(), line.argv.data(), &at, text, sizeof text),
              RAIN_OPTION_TAKEN);
    EXPECT_EQ(s.char_count, 3) << "only the first '=' parts name from value";
}

// The array is closed up in place and argc lowered through its pointer: of seven words, --speed,
// 20 and --size=auto go and four stay, with the closing null moved up behind them.
TEST(Settings, TakingTheSettingsLeavesTheProgramItsOwnArgumentsInOrder)
{
    Line line({"tevrin-saver", "-root", "--speed", "20", "-window-id", "0x2a", "--size=auto"});
    int argc = line.argc();
    RainSettings s;
    RainSettings_Default(&s, 16);
    char text[512];
    ASSERT_EQ(RainSettings_TakeOptions(&s, &argc, line.argv.data(), text, sizeof text),
              RAIN_OPTION_TAKEN);
    ASSERT_EQ(argc, 4);
    EXPECT_STREQ(line.argv[1], "-root");
    EXPECT_STREQ(line.argv[2], "-window-id");
    EXPECT_STREQ(line.argv[3], "0x2a");
    EXPECT_EQ(line.argv[4], nullptr);
    EXPECT_EQ(s.speed, 20);
    EXPECT_EQ(s.size, 0);

    // An option that is no setting doesn't stop the reading, so the bad value after it is still
    // found and is the one the message names.
    Line bad({"tevrin", "--bogus", "--density", "0"});
    argc = bad.argc();
    EXPECT_EQ(RainSettings_TakeOptions(&s, &argc, bad.argv.data(), text, sizeof text),
              RAIN_OPTION_BAD);
    EXPECT_NE(strstr(text, "--density"), nullptr) << text;
}

TEST(Settings, ABadOptionIsOneLineNamingItAndWhatItTakes)
{
    const struct {
        std::vector<std::string> words;
        // A part the message must contain, not the whole of it.
        const char *says;
    } cases[] = {
        {{"p", "--speed"}, "--speed needs a value: use a whole number from 1 to 120"},
        {{"p", "--speed", "0"}, "Bad value \"0\" for --speed: use a whole number from 1 to 120"},
        {{"p", "--density=0"}, "Bad value \"0\" for --density: use"},
        {{"p", "--glow", "bright"},
         "Bad value \"bright\" for --glow: use a whole number from 0 to 100"},
        {{"p", "--color", "#12"}, "Bad value \"#12\" for --color: use green, amber"},
        {{"p", "--charset", "a\x1b[2Jb"}, "Bad value \"a?[2Jb\" for --charset"},
        {{"p", "--chars", std::string(300, 'x')},
         "Bad value \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
        // No UTF-8: a run of continuation bytes is cut all the same.
        {{"p", "--chars", std::string(39, 'x') + std::string(60, '\x80')}, "...\" for --chars"},
    };
    for (const auto &c : cases) {
        Line line(c.words);
        RainSettings s;
        RainSettings_Default(&s, 16);
        char text[512];
        int at = 1;
        EXPECT_EQ(
            RainSettings_ReadOption(&s, line.argc(), line.argv.data(), &at, text, sizeof text),
            RAIN_OPTION_BAD);
        EXPECT_NE(strstr(text, c.says), nullptr) << text;
        // The message quotes the user's value, so what is in it matters: the escape byte in the
        // --charset row comes out as a question mark, and an overlong value is cut and ends in
        // three dots.
        EXPECT_EQ(strchr(text, '\n'), nullptr) << "one line";
    }
}

// Most of the characters sit where the encoded length changes: 0x7F is the last of one byte, 0x7FF
// of two, 0x10000 the first of four, and 0x10FFFF the last code point there is.
TEST(Settings, Utf8RoundTripsEveryKindOfCharacter)
{
    for (uint32_t c :
         {0x21u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFF71u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        char text[5];
        RainUtf8_Encode(c, text);
        // 0 is not among the characters tried, so a decoder that stores nothing fails the
        // comparison.
        uint32_t back = 0;
        EXPECT_EQ(RainUtf8_Decode(text, &back), (int)strlen(text)) << std::hex << c;
        EXPECT_EQ(back, c);
    }
}

}  // namespace

// The text is the setting's usual form, not always what was typed: hex digits come back in lower
// case, and a colour that has a name comes back as that name.
TEST(Settings, EachValueReadsBackAsItsText)
{
    const struct {
        const char *name, *value, *text;
    } cases[] = {
        {"color", "amber", "amber"},
        {"color", "#A0b1C2", "#a0b1c2"},
        {"color", "#ffb000", "amber"},  // a colour with a name is given by it
        {"speed", "7", "7"},
        {"density", "50", "50"},
        {"size", "24", "24"},
        {"size", "auto", "auto"},
        {"charset", "katakana", "katakana"},
        {"chars", "01", "01"},
        {"chars", "a\xef\xbd\xb1", "a\xef\xbd\xb1"},
        {"seed", "4294967295", "4294967295"},
        {"charset", "film", "film"},
        {"glow", "60", "60"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        RainSettings s;
        RainSettings_Default(&s, 16);
        char why[200], text[64] = "";
        ASSERT_EQ(RainSettings_Set(&s, c.name, c.value, why, sizeof why), RAIN_SETTING_SET);
        EXPECT_EQ(RainSettings_Text(&s, c.name, text, sizeof text), 1);
        EXPECT_STREQ(text, c.text);
    }
}

// An unset seed, absent own characters and an unknown name all give 0. Size is never lacking: the
// 0 it was given here reads as auto.
TEST(Settings, TextOfWhatTheRecordLacksIsNone)
{
    RainSettings s;
    RainSettings_Default(&s, 0);
    // Not empty at first, so the check below shows that the call clears the buffer even when it
    // has nothing to give.
    char text[64] = "x";
    EXPECT_EQ(RainSettings_Text(&s, "chars", text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(RainSettings_Text(&s, "seed", text, sizeof text), 0);
    EXPECT_EQ(RainSettings_Text(&s, "colour", text, sizeof text), 0);
    EXPECT_EQ(RainSettings_Text(&s, "size", text, sizeof text), 1);
    EXPECT_STREQ(text, "auto");
}

TEST(Settings, CharactersTextIsCutBetweenCharacters)
{
    RainSettings s;
    RainSettings_Default(&s, 16);
    char why[200], text[8];
    // Three katakana of three bytes each: two fit before the terminator.
    ASSERT_EQ(
        RainSettings_Set(&s, "chars", "\xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3", why, sizeof why),
        RAIN_SETTING_SET);
    // Of the 8 bytes 6 are used and one stays free rather than hold part of the third character.
    // The result is 1 though the text was cut, so it doesn't tell a caller of the loss.
    EXPECT_EQ(RainSettings_Text(&s, "chars", text, sizeof text), 1);
    EXPECT_STREQ(text, "\xef\xbd\xb1\xef\xbd\xb2");
}

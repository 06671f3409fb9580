// SPDX-License-Identifier: Zlib
// Settings handed to a running program: each hand read in full over the
// program's defaults, as its start reads them, a refused one told in the
// start's words and leaving what waits as it was.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "rain/live.h"

namespace {

int Hand(std::vector<std::string> options, std::string *line)
{
    std::vector<char *> argv;
    argv.reserve(options.size());
    for (auto &o : options) {
        argv.push_back(&o[0]);
    }
    char text[512] = "";
    const int taken = RainLive_Hand((int)argv.size(), argv.data(), text, sizeof text);
    *line = text;
    return taken;
}

class Live : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The saver's page: a size that follows the display.
        RainSettings_Default(&defaults, 0);
        RainLive_Start(&defaults);
    }
    RainSettings defaults;
};

TEST_F(Live, EachHandIsReadOverTheDefaultsAndTakenOnce)
{
    std::string line;
    RainSettings s;
    EXPECT_EQ(RainLive_Take(&s), 0) << "settings waiting before any were handed";
    ASSERT_EQ(Hand({"--speed=60", "--color=red", "--seed=7"}, &line), 1) << line;
    ASSERT_EQ(RainLive_Take(&s), 1);
    EXPECT_EQ(s.speed, 60);
    EXPECT_EQ(s.color[0], 255);
    EXPECT_EQ(s.color[1], 0);
    EXPECT_TRUE(s.seeded);
    EXPECT_EQ(RainLive_Take(&s), 0) << "taken twice";

    // What the second hand leaves out is its default again, not the first's.
    ASSERT_EQ(Hand({"--color=amber"}, &line), 1) << line;
    ASSERT_EQ(RainLive_Take(&s), 1);
    EXPECT_EQ(s.speed, defaults.speed);
    EXPECT_FALSE(s.seeded);
    EXPECT_EQ(s.size, 0);
    ASSERT_EQ(Hand({}, &line), 1) << line;
    ASSERT_EQ(RainLive_Take(&s), 1);
    EXPECT_EQ(s.speed, defaults.speed);
    EXPECT_EQ(s.color[0], defaults.color[0]);
    EXPECT_EQ(s.color[1], defaults.color[1]);

    char text[16];
    ASSERT_EQ(RainLive_DefaultText("size", text, sizeof text), 1);
    EXPECT_STREQ(text, "auto");
    EXPECT_EQ(RainLive_DefaultText("seed", text, sizeof text), 0);
}

TEST_F(Live, ARefusedHandSaysWhyAsTheStartWouldAndLeavesWhatWaits)
{
    const struct {
        std::vector<std::string> options;
        const char *line;
    } cases[] = {
        {{"--color=cyan", "--speed=0"},
         "Bad value \"0\" for --speed: use a whole number from 1 to 120 (ticks a second)"},
        {{"--colour=red"}, "Unknown option \"--colour=red\": see tevrin --help"},
        {{"--chars=\xe2\x98\x83"},
         "Bad value for --chars: no embedded face has \"\xe2\x98\x83\" (U+2603): use characters "
         "that Liberation Mono Bold has, or half-width katakana"},
    };
    std::string line;
    ASSERT_EQ(Hand({"--speed=90"}, &line), 1) << line;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Hand(c.options, &line), 0);
        EXPECT_EQ(line, c.line);
    }
    RainSettings s;
    ASSERT_EQ(RainLive_Take(&s), 1);
    EXPECT_EQ(s.speed, 90);
    EXPECT_EQ(s.color[2], 0) << "a refused hand's colour taken";
}

}  // namespace

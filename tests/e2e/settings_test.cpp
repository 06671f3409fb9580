// SPDX-License-Identifier: Zlib
// The rain's settings as the window program takes them from its command
// line: what it draws with each, pixel for pixel, and how fast it ticks.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "e2e_probe.h"
#include "e2e_reference.h"
#include "e2e_window.h"
#include "rain/settings.h"

namespace e2e {
namespace {

// Reads `args` as the program reads its command line; false, with the
// complaint in `error`, if one is not a setting or has a bad value.
bool ReadSettings(const std::vector<std::string> &args, RainSettings &settings, std::string &error)
{
    RainSettings_Default(&settings, RAIN_POINTS);
    std::vector<std::string> words = {"tevrin"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    for (int at = 1; at < argc;) {
        char line[512] = "";
        if (RainSettings_ReadOption(&settings, argc, argv.data(), &at, line, sizeof line) !=
            RAIN_OPTION_TAKEN) {
            error = "not a setting: " + words[static_cast<size_t>(at)] + " " + line;
            return false;
        }
    }
    return true;
}

struct SettingsRun {
    const char *name;
    std::vector<std::string> args;
};

std::ostream &operator<<(std::ostream &out, const SettingsRun &row)
{
    return out << row.name;
}

const SettingsRun kRuns[] = {
    {"Amber", {"--color", "amber"}},
    // Most glyphs are 13 pixels wide in 14-pixel cells, copied scaled; at 24
    // points a GPU rounds such a copy by where the cell lies, and no cache
    // can follow it.
    {"Size22", {"--size", "22"}},
    // From the second face: cells as wide as its widest glyph.
    {"Katakana", {"--charset", "katakana"}},
    {"Digits", {"--charset", "digits"}},
    {"Binary", {"--charset", "binary"}},
    {"Hex", {"--charset=hex"}},
    // Non-ASCII characters of the main face, given in the --name=value form.
    {"OwnChars", {"--chars=¥£€"}},
    {"Density40", {"--density", "40"}},
    // A halo around every cell, added to its neighbours'.
    {"Glow100", {"--glow", "100"}},
    // Mirrored katakana, digits and symbols, all from the second face.
    {"Film", {"--charset", "film"}},
    // Its broken bar is narrower than the cell and copied scaled: as with the
    // default set, 24 points is a size where a GPU's copy can be followed
    // (26 is not).
    {"FilmGlowing", {"--charset=film", "--glow", "60", "--color", "cyan", "--size", "24"}},
    {"Combined",
     {"--seed", "4242", "--color=#ff3366", "--density", "70", "--charset", "hex", "--speed", "60",
      "--size=20"}},
};

class SettingsTest : public ProgramWindowTest, public ::testing::WithParamInterface<SettingsRun>
{
};

TEST_P(SettingsTest, ShowsTheReferenceRainWithTheSameSettings)
{
    const SettingsRun &row = GetParam();
    RainSettings settings;
    std::string error;
    ASSERT_TRUE(ReadSettings(row.args, settings, error)) << error;
    const int points = RainSettings_Points(&settings, 1.0f);

    StartProgram(ProgramEnv(), row.args);
    WaitForWindow();
    const auto shown = Clock::now();
    // The figures measured for the default rain, for the columns that show:
    // the reference drawing matches a black window too, at its first ticks.
    const RainFloor floor = {kArrivedRain.lit_columns * settings.density / 100,
                             kArrivedRain.fade * settings.density / 100,
                             kArrivedRain.white * settings.density / 100};
    const Rgb colour = {settings.color[0], settings.color[1], settings.color[2]};
    Frame frame;
    ExpectRain(WaitForRain(frame, floor, colour), floor, settings.glow > 0);
    if (HasFailure()) {
        return;
    }
    const std::vector<Frame> shots = LooksFrom(frame);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - shown);
    if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
        SavePpm(shots.back(), std::string(dir) + "/e2e-settings-" + row.name + ".ppm");
    }
    setenv("DISPLAY", DisplayName().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    ExpectReferenceAtSomeTick(shots, elapsed, true, &settings, points);

    kill(program_.Pid(), SIGTERM);
    ExpectCleanExit(Scaled(milliseconds(10000)));
}

INSTANTIATE_TEST_SUITE_P(Runs, SettingsTest, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<SettingsRun> &row) {
                             return std::string(row.param.name);
                         });

// How long the ticks are counted, and how far a frame's present, which the
// probe times, may lag behind the clock reading it ran its ticks by.
constexpr double kCountedMs = 3000;
constexpr double kPresentLagMs = 1000;
// Each tick takes one random value per column; a column that starts again
// takes at most 2 + 19 more, and does so at most once in 100 ticks (see
// reliability_test.cpp).
constexpr long kRelaunchTicks = 100;
constexpr long kRelaunchCalls = 21;

struct SpeedRun {
    const char *name;
    std::vector<std::string> args;
    int ticks_a_second;
};

std::ostream &operator<<(std::ostream &out, const SpeedRun &row)
{
    return out << row.name;
}

// Far enough apart that no count can pass for another's.
const SpeedRun kSpeeds[] = {
    {"Default", {}, 30},
    {"Slow", {"--speed", "10"}, 10},
    {"Fast", {"--speed=120"}, 120},
};

class SpeedTest : public ProgramWindowTest, public ::testing::WithParamInterface<SpeedRun>
{
  protected:
    void TearDown() override
    {
        if (!trace_path_.empty()) {
            unlink(trace_path_.c_str());
        }
    }

    std::string trace_path_;
};

TEST_P(SpeedTest, TicksAsOftenAsAsked)
{
    const SpeedRun &row = GetParam();
    EnvChanges env = ProgramEnv();
    std::string error;
    ASSERT_TRUE(AddProbe(env, trace_path_, error)) << error;
    StartProgram(env, row.args);
    WaitForWindow();

    ProbeTrace trace;
    ASSERT_TRUE(WaitUntil(
        [&] {
            trace = ReadTrace(trace_path_);
            return !trace.frames.empty() || program_.HasExited();
        },
        Scaled(milliseconds(10000))))
        << "the probe saw no frame run a tick";
    ASSERT_TRUE(program_.Running()) << program_.DescribeEnd();
    const TickFrame first = trace.frames.back();
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kCountedMs));
    trace = ReadTrace(trace_path_);
    ASSERT_TRUE(program_.Running()) << program_.DescribeEnd();

    // Every random value drawn after the first frame's present, up to the
    // last one's, came from the ticks of the frames in between.
    long calls = 0;
    TickFrame last = first;
    for (const TickFrame &f : trace.frames) {
        if (f.number > first.number) {
            calls += f.rand_calls;
            last = f;
        }
    }
    const double span_ms = last.at_ms - first.at_ms;
    const double tick_ms = 1000.0 / row.ticks_a_second;
    const long fewest_ticks = static_cast<long>(std::floor((span_ms - kPresentLagMs) / tick_ms));
    const long most_ticks = static_cast<long>(std::floor((span_ms + kPresentLagMs) / tick_ms)) + 1;
    const long fewest = kColumns * fewest_ticks;
    const long most =
        kColumns * most_ticks + kColumns * kRelaunchCalls * (most_ticks / kRelaunchTicks + 1);
    printf("speed %d: %ld random values in %.0f ms, %ld ticks' worth at %d a tick (%.1f a "
           "second)\n",
           row.ticks_a_second, calls, span_ms, calls / kColumns, kColumns,
           span_ms > 0 ? 1000.0 * static_cast<double>(calls) / kColumns / span_ms : 0.0);
    EXPECT_GE(calls, fewest) << "fewer ticks than " << row.ticks_a_second << " a second";
    EXPECT_LE(calls, most) << "more ticks than " << row.ticks_a_second << " a second";

    // Not a close request: without waiting for rain the window found may be
    // the one SDL replaces as it sets up its renderer.
    kill(program_.Pid(), SIGTERM);
    ExpectCleanExit(Scaled(milliseconds(10000)));
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedTest, ::testing::ValuesIn(kSpeeds),
                         [](const ::testing::TestParamInfo<SpeedRun> &row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace e2e

// SPDX-License-Identifier: Zlib
// Started where there is no display at all (an SSH session, a console): SDL
// falls back to a driver without a screen. Unasked, that is a failure the
// user must hear about; asked for by name, the program runs on it.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "e2e_support.h"

namespace e2e {
namespace {

struct NoDisplay {
    const char *name;
    const char *video_driver;  // SDL_VIDEODRIVER for the run, or null
    bool runs;                 // else it fails at once with `line`
    const char *line;          // without its newline
};

std::ostream &operator<<(std::ostream &out, const NoDisplay &row)
{
    return out << row.name;
}

const NoDisplay kRuns[] = {
    {"Unasked", nullptr, false,
     "INFO: Could not create window: no display to show it on (neither X11 nor Wayland "
     "answered, SDL fell back to its offscreen video driver)"},
    {"OffscreenAskedFor", "offscreen", true, ""},
};

bool HasLine(const std::string &text, const std::string &line)
{
    std::istringstream lines(text);
    std::string each;
    while (std::getline(lines, each)) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplay>
{
};

TEST_P(NoDisplayTest, FailsClearlyUnlessAskedFor)
{
    const NoDisplay &row = GetParam();
    ASSERT_FALSE(ProgramPath().empty()) << "TEVRIN_EXE is not set";
    EnvChanges env = {
        {"DISPLAY", std::nullopt},         {"WAYLAND_DISPLAY", std::nullopt},
        {"SDL_AUDIODRIVER", "dummy"},      {"LD_PRELOAD", std::nullopt},
        {"SDL_VIDEODRIVER", std::nullopt},
    };
    if (row.video_driver) {
        env["SDL_VIDEODRIVER"] = std::string(row.video_driver);
    }
    Process program;
    std::string error;
    ASSERT_TRUE(program.Start({ProgramPath()}, env, error)) << error;

    if (!row.runs) {
        ASSERT_TRUE(program.WaitForExit(milliseconds(10000)))
            << "still running after 10 s; stderr: " << program.Stderr();
        EXPECT_TRUE(program.ExitedWith(255)) << program.DescribeEnd();
        EXPECT_TRUE(HasLine(program.Stderr(), row.line)) << "stderr:\n" << program.Stderr();
        return;
    }
    // Running on after its start-up is the whole difference: it draws where
    // it was told to until asked to stop.
    EXPECT_FALSE(program.WaitForExit(milliseconds(3000)))
        << program.DescribeEnd() << "; stderr: " << program.Stderr();
    program.Stop(SIGTERM, milliseconds(10000));
    EXPECT_TRUE(program.ExitedWith(0)) << program.DescribeEnd();
    EXPECT_EQ(program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, NoDisplayTest, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<NoDisplay> &row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace e2e

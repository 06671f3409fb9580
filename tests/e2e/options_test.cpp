// SPDX-License-Identifier: Zlib
// The window program's command line when it is not to start: help, its
// version, and each kind of option it refuses.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <ctype.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "rain/settings.h"

namespace e2e {
namespace {

// Runs the program with command lines that should make it stop before it opens a window, then
// checks its exit status, both output streams and whether a window appeared. RunToEnd does the run
// and leaves the ended process in program_, which the test bodies read afterwards, so it has to
// come first in each test. Help and version expect status 0 and an empty error stream. The refused
// options are rows of a table, run one by one through BadOptionTest, and expect status 2 and a
// single error line.
class OptionsTest : public XServerTest
{
  protected:
    // Runs the program with `args` until it ends by itself; `made_window`
    // tells whether any window was made on the display meanwhile (the only
    // program on it).
    void RunToEnd(const std::vector<std::string> &args, bool &made_window)
    {
        Display *dpy = Dpy();
        const Window root = DefaultRootWindow(dpy);
        XSelectInput(dpy, root, SubstructureNotifyMask);
        // This round trip puts the event selection in force before the program starts, so an early
        // window is not missed. True also discards events already queued, which would otherwise
        // count against this run.
        XSync(dpy, True);
        std::vector<std::string> argv = ProgramCommand();
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(program_.Start(argv, ProgramEnv(), error)) << error;
        const bool ended = program_.WaitForExit(Scaled(milliseconds(10000)));
        // Fetches the events the server has sent so far; False keeps them for the loop below.
        XSync(dpy, False);
        made_window = false;
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            made_window = made_window || event.type == CreateNotify;
        }
        // Undone before the assertion below, which returns from here if the program did not end.
        XSelectInput(dpy, root, NoEventMask);
        ASSERT_TRUE(ended) << "still running after 10 s; stderr: " << program_.Stderr();
    }

    Process program_;
};

// Whether `text` names `option` whole: "--chars" is not in "--charset".
bool Names(const std::string &text, const std::string &option)
{
    // A rejected hit does not end the search: looking for "--chars" in "--charset --chars", the
    // first hit is followed by 'e', and the second, at the end of the text, counts.
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const size_t end = at + option.size();
        if (end == text.size() || !(isalnum(static_cast<unsigned char>(text[end])) ||
                                    text[end] == '-' || text[end] == '_')) {
            return true;
        }
    }
    return false;
}

TEST_F(OptionsTest, HelpListsEverySettingOnStandardOutput)
{
    // Starts true so that the check below can pass only if RunToEnd really set it to false.
    bool made_window = true;
    ASSERT_NO_FATAL_FAILURE(RunToEnd({"--help"}, made_window));
    EXPECT_TRUE(program_.ExitedWith(0)) << program_.DescribeEnd();
    EXPECT_EQ(program_.Stderr(), "");
    EXPECT_FALSE(made_window);
    const std::string out = program_.Stdout();
    for (const char *option : {"--color", "--speed", "--density", "--size", "--charset", "--chars",
                               "--seed", "--glow", "--help", "--version"}) {
        EXPECT_TRUE(Names(out, option)) << option << " missing from:\n" << out;
    }
}

TEST_F(OptionsTest, VersionIsTheBuildsOwn)
{
    bool made_window = true;
    ASSERT_NO_FATAL_FAILURE(RunToEnd({"--version"}, made_window));
    EXPECT_TRUE(program_.ExitedWith(0)) << program_.DescribeEnd();
    EXPECT_EQ(program_.Stdout(), "tevrin " TEVRIN_VERSION "\n");
    EXPECT_EQ(program_.Stderr(), "");
    EXPECT_FALSE(made_window);
}

struct BadOption {
    // Also the suffix of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there.
    const char *name;
    std::vector<std::string> args;
    const char *option;   // the line names it
    const char *accepts;  // and says what it takes, in these words among others
};

// GoogleTest prints the row with this in its messages, instead of dumping its bytes.
std::ostream &operator<<(std::ostream &out, const BadOption &row)
{
    return out << row.name;
}

// `count` different characters, from U+0100 on.
std::string DifferentCharacters(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Four bytes for the longest UTF-8 sequence and one for the zero at which the append
        // stops.
        char one[5];
        RainUtf8_Encode(0x100u + static_cast<uint32_t>(i), one);
        text += one;
    }
    return text;
}

// Numbers out of range mostly sit just past a limit, such as 0 and 121 for 1 to 120. Values come
// both as a separate argument and after "=".
const BadOption kBadOptions[] = {
    {"SpeedZero", {"--speed", "0"}, "--speed", "1 to 120"},
    {"SpeedTooHigh", {"--speed", "121"}, "--speed", "1 to 120"},
    {"SpeedNotANumber", {"--speed=abc"}, "--speed", "1 to 120"},
    {"DensityZero", {"--density", "0"}, "--density", "1 to 100"},
    {"SizeTooSmall", {"--size", "5"}, "--size", "6 to 96"},
    {"SizeTooBig", {"--size=97"}, "--size", "6 to 96"},
    {"ColorShortHex", {"--color", "#12"}, "--color", "#rrggbb"},
    {"ColorUnknownName", {"--color", "chartreuse"}, "--color", "amber"},
    {"CharsetUnknown", {"--charset", "foo"}, "--charset", "katakana"},
    {"CharsTooMany", {"--chars", DifferentCharacters(RAIN_SET_MAX + 1)}, "--chars", "1 to 256"},
    {"CharsRepeated", {"--chars", "aba"}, "--chars", "different"},
    // A snowman: neither embedded face has it.
    {"CharsWithoutFace", {"--chars", "ab\u2603"}, "--chars", "U+2603"},
    {"Unknown", {"--frobnicate"}, "--frobnicate", "--help"},
    {"SpeedWithoutValue", {"--speed"}, "--speed", "1 to 120"},
    {"SeedNegative", {"--seed", "-1"}, "--seed", "0 to 4294967295"},
    {"GlowTooHigh", {"--glow", "101"}, "--glow", "0 to 100"},
    {"GlowNegative", {"--glow=-1"}, "--glow", "0 to 100"},
    {"GlowNotANumber", {"--glow", "bright"}, "--glow", "0 to 100"},
    // Good settings before it change nothing.
    {"AfterGoodOnes",
     {"--color", "amber", "--size=24", "--density", "101"},
     "--density",
     "1 to 100"},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the fixture's.
class BadOptionTest : public OptionsTest, public ::testing::WithParamInterface<BadOption>
{
};

TEST_P(BadOptionTest, SaysWhichInOneLineAndExitsWith2)
{
    const BadOption &row = GetParam();
    bool made_window = true;
    ASSERT_NO_FATAL_FAILURE(RunToEnd(row.args, made_window));
    EXPECT_TRUE(program_.ExitedWith(2)) << program_.DescribeEnd();
    EXPECT_FALSE(made_window);
    EXPECT_EQ(program_.Stdout(), "");
    const std::string err = program_.Stderr();
    // One newline, and that at the very end, together mean exactly one complete line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "stderr:\n" << err;
    EXPECT_TRUE(!err.empty() && err.back() == '\n') << "stderr:\n" << err;
    EXPECT_TRUE(Names(err, row.option)) << "stderr:\n" << err;
    EXPECT_NE(err.find(row.accepts), std::string::npos) << "stderr:\n" << err;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadOptionTest, ::testing::ValuesIn(kBadOptions),
                         [](const ::testing::TestParamInfo<BadOption> &row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace e2e

// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "term/term.h"

// Holds the terminal program's choice of colour mode and its reading of the command line to tables
// of cases. The colour test passes the environment's values straight in as arguments, so the
// machine's own variables play no part. The tests of refusals go through Read, which builds an
// argv, presets 16 colours and hands back the status: -1 to go on and run, 0 when help or the
// version was all that was asked, 2 for a refusal. Output is captured around the call, so the
// messages can be compared as well as the status.
struct DetectCase {
    const char *no_color, *colorterm, *term;
    int console_true;
    TermColorMode expected;
};

// The rows fix the precedence: a non-empty no_color beats everything, even a console of 24-bit
// colour; an empty one counts as unset. The console flag beats what term says, and colorterm beats
// term.
TEST(TermColorMode, EnvironmentChoosesInOrder)
{
    // Near misses matter here. "xterm-direct" gives 24-bit colour but a bare "direct" only 16,
    // "256color" counts in the middle of a name as well as at its end, and a colorterm of "yes" is
    // passed over so that term decides.
    const DetectCase cases[] = {
        {"1", "truecolor", "xterm-256color", 0, TERM_COLOR_MONO},
        {"", "truecolor", "xterm", 0, TERM_COLOR_TRUE},
        {nullptr, "24bit", nullptr, 0, TERM_COLOR_TRUE},
        {nullptr, nullptr, "xterm-direct", 0, TERM_COLOR_TRUE},
        {nullptr, "yes", "tmux-256color", 0, TERM_COLOR_256},
        {nullptr, nullptr, "screen-256color-bce", 0, TERM_COLOR_256},
        {nullptr, nullptr, "direct", 0, TERM_COLOR_16},
        {nullptr, nullptr, "linux", 0, TERM_COLOR_16},
        {nullptr, nullptr, nullptr, 0, TERM_COLOR_16},
        // A console of 24-bit colour whatever its variables say, but NO_COLOR.
        {nullptr, nullptr, nullptr, 1, TERM_COLOR_TRUE},
        {nullptr, nullptr, "xterm-256color", 1, TERM_COLOR_TRUE},
        {"1", nullptr, nullptr, 1, TERM_COLOR_MONO},
    };
    for (const DetectCase &c : cases) {
        // The dashes stand for null values, since streaming a null char pointer is undefined.
        EXPECT_EQ(TermColorMode_Detect(c.no_color, c.colorterm, c.term, c.console_true), c.expected)
            << (c.no_color ? c.no_color : "-") << " " << (c.colorterm ? c.colorterm : "-") << " "
            << (c.term ? c.term : "-") << " " << c.console_true;
    }
}

// Term_ReadOptions of a command line of `args`, in an environment of 16
// colours; its status.
static int Read(const std::vector<const char *> &args, RainSettings *settings, TermOptions *options)
{
    // Slot 0 is the program's name, as in main. The casts only drop const to fit argv's type; the
    // strings still belong to the caller.
    std::vector<char *> argv = {(char *)"tevrin-term"};
    for (const char *arg : args) {
        argv.push_back((char *)arg);
    }
    // A null ends argv as it does main's, and the count passed below leaves it out: for {"--seed",
    // "5"} the vector has 4 entries and argc is 3.
    argv.push_back(nullptr);
    // Must be set before the call: a command line without --colormode is expected to keep this
    // mode, as the empty one in the tables does.
    options->mode = TERM_COLOR_16;
    return Term_ReadOptions((int)argv.size() - 1, argv.data(), settings, options);
}

struct OptionsCase {
    std::vector<const char *> args;
    int status;
    TermColorMode mode;  // when it runs; when it refuses, the mode left as it was
    // This default and the next let a row stop after its mode, and it then expects a black
    // background and no screensaver.
    TermBackground background = TERM_BACKGROUND_BLACK;
    int screensaver = 0;
};

TEST(TermOptions, RefusalsAndTheColourMode)
{
    // Both spellings, "--name value" and "--name=value", are tried. A repeated option takes its
    // last value, so truecolor followed by 16 ends as 16. Values are matched by case, so
    // "TrueColor" and "Terminal" are refused, and --size and --glow are refused whatever value
    // follows, or none.
    const OptionsCase cases[] = {
        {{}, -1, TERM_COLOR_16},
        {{"--colormode", "256"}, -1, TERM_COLOR_256},
        {{"--colormode=mono", "--color", "amber"}, -1, TERM_COLOR_MONO},
        {{"--colormode", "truecolor", "--colormode", "16"}, -1, TERM_COLOR_16},
        {{"--charset", "katakana", "--chars=\xef\xbd\xb1\xef\xbd\xb2"}, -1, TERM_COLOR_16},
        {{"--seed", "5", "--colormode", "mono"}, -1, TERM_COLOR_MONO},
        {{"--size", "12"}, 2, TERM_COLOR_16},
        {{"--size=auto"}, 2, TERM_COLOR_16},
        {{"--seed", "1", "--size"}, 2, TERM_COLOR_16},
        {{"--glow", "60"}, 2, TERM_COLOR_16},
        {{"--glow=0"}, 2, TERM_COLOR_16},
        {{"--charset", "film"}, -1, TERM_COLOR_16},  // every one of them one column wide
        {{"--colormode"}, 2, TERM_COLOR_16},
        {{"--colormode", "8"}, 2, TERM_COLOR_16},
        {{"--colormode=TrueColor"}, 2, TERM_COLOR_16},
        {{"--chars", "a\xef\xbc\xa1"}, 2, TERM_COLOR_16},  // FULLWIDTH LATIN CAPITAL LETTER A
        {{"--chars", "\xe3\x82\xa2"}, 2, TERM_COLOR_16},   // ア, full width
        {{"--chars", "e\xcc\x81"}, 2, TERM_COLOR_16},      // a combining accent
        {{"--chars", "a\x01"}, 2, TERM_COLOR_16},          // a control
        {{"--speed", "0"}, 2, TERM_COLOR_16},
        {{"--frames"}, 2, TERM_COLOR_16},
        {{"extra"}, 2, TERM_COLOR_16},
        {{"--version"}, 0, TERM_COLOR_16},
        {{"--background", "terminal"}, -1, TERM_COLOR_16, TERM_BACKGROUND_TERMINAL},
        {{"--background=terminal", "--background", "black"}, -1, TERM_COLOR_16},
        {{"--screensaver", "--background=terminal", "--colormode", "mono"},
         -1,
         TERM_COLOR_MONO,
         TERM_BACKGROUND_TERMINAL,
         1},
        {{"--background", "white"}, 2, TERM_COLOR_16},
        {{"--background"}, 2, TERM_COLOR_16},
        {{"--background=Terminal"}, 2, TERM_COLOR_16},
        {{"--screensaver=yes"}, 2, TERM_COLOR_16},
        {{"--screensavers"}, 2, TERM_COLOR_16},
    };
    for (const OptionsCase &c : cases) {
        RainSettings settings;
        TermOptions options;
        // Captures cannot be nested: each one started here has to be collected below before the
        // next row starts another.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = Read(c.args, &settings, &options);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // The label is the first argument; the empty command line needs its own, as it has no
        // element 0.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(status, c.status) << what << " said: " << err;
        // The options are compared only when the program would go on to run. For status 0 or 2 the
        // row's mode, background and screensaver are not looked at.
        if (c.status < 0) {
            EXPECT_EQ(options.mode, c.mode) << what;
            EXPECT_EQ(options.background, c.background) << what;
            EXPECT_EQ(options.screensaver, c.screensaver) << what;
        }
        // A refusal writes exactly one newline to standard error and nothing to standard output.
        // The wording itself is held by RefusalsSayWhat.
        if (c.status == 2) {
            // One line that names the option.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(out, "") << what;
        }
    }
}

TEST(TermOptions, RefusalsSayWhat)
{
    // Whole messages, newline included, so any rewording must be made here too. In "x" followed by
    // a wide character the message quotes the wide one, not the first, and a character of no width
    // gets different words from one of two columns.
    const struct {
        std::vector<const char *> args;
        const char *line;
    } cases[] = {
        {{"--size=20"},
         "--size is not taken by tevrin-term: the terminal's font sets the "
         "characters' size\n"},
        {{"--glow", "60"}, "--glow is not taken by tevrin-term: a terminal's cells cannot glow\n"},
        {{"--chars", "x\xe3\x82\xa2"},
         "Bad value for --chars: \"\xe3\x82\xa2\" (U+30A2) takes two "
         "columns of a terminal: use characters one column wide\n"},
        {{"--chars", "\xcc\x81"},
         "Bad value for --chars: \"\xcc\x81\" (U+0301) takes no column "
         "of a terminal: use characters one column wide\n"},
        {{"--colormode", "8"}, "Bad value \"8\" for --colormode: use truecolor, 256, 16 or mono\n"},
        {{"--background", "white"},
         "Bad value \"white\" for --background: use black or terminal\n"},
        {{"--background"}, "--background needs a value: use black or terminal\n"},
        {{"--screensaver=1"}, "--screensaver takes no value\n"},
    };
    for (const auto &c : cases) {
        RainSettings settings;
        TermOptions options;
        testing::internal::CaptureStderr();
        // The status is dropped: only the wording is tested here.
        Read(c.args, &settings, &options);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST(TermOptions, HelpLeavesOutTheRefusedSettings)
{
    // Built by hand rather than through Read, so the null is written out and the count passed is
    // 2.
    char *argv[] = {(char *)"tevrin-term", (char *)"--help", nullptr};
    RainSettings settings;
    TermOptions options = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(Term_ReadOptions(2, argv, &settings, &options), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(help.find("--size"), std::string::npos) << help;
    EXPECT_EQ(help.find("--glow"), std::string::npos) << help;
    // "--color " keeps its trailing space, as without it "--colormode" would satisfy the search.
    for (const char *option :
         {"--color ", "--speed", "--density", "--charset", "--chars", "--seed", "--colormode",
          "--background", "--screensaver", "--help", "--version", "space or p pauses"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// SPDX-License-Identifier: Zlib
// Each way the program's start-up can fail: one log line (or none) on
// standard error and status 255.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>

#include "e2e_support.h"

namespace e2e {
namespace {

enum class ErrOutput {
    kExactly,  // the line and nothing else
    kStartsA,  // a line that begins so, among other libraries' output
    kEmpty,    // nothing at all
};

struct StartupFailure {
    const char *name;
    const char *audio_driver;  // SDL_AUDIODRIVER for the run
    const char *fail_call;     // call broken by the preload library, or null
    int fail_at;               // which call of it fails
    ErrOutput check;
    const char *line;  // without its newline
};

std::ostream &operator<<(std::ostream &out, const StartupFailure &row)
{
    return out << row.name;
}

const StartupFailure kFailures[] = {
    // A driver that does not exist: SDL_Init itself fails.
    {"SdlInit", "nonesuch", nullptr, 0, ErrOutput::kExactly,
     "INFO: Unable to initialize SDL: Audio target 'nonesuch' not available"},
    {"TtfInit", "dummy", "TTF_Init", 1, ErrOutput::kExactly,
     "INFO: Unable to initialize TTF: injected failure"},
    {"ImgInit", "dummy", "IMG_Init", 1, ErrOutput::kExactly,
     "INFO: Failed to init required jpg and png and webp support: injected failure"},
    {"MixInit", "dummy", "Mix_Init", 1, ErrOutput::kExactly,
     "INFO: Failed to init required flag and mod and mp3 and ogg and mid and opus support: "
     "injected failure"},
    // ALSA exists but finds no card; it prints its own complaints first, and
    // SDL's text after the colon depends on how the card is missing.
    {"MixOpenAudio", "alsa", nullptr, 0, ErrOutput::kStartsA, "INFO: Mix_OpenAudio failed: "},
    // The rain's font is the first stream and the first font opened; the
    // program gives up on a missing rain field without a word.
    {"RainFontStream", "dummy", "SDL_RWFromConstMem", 1, ErrOutput::kEmpty, ""},
    {"RainFont", "dummy", "TTF_OpenFontIndexRW", 1, ErrOutput::kEmpty, ""},
    {"CreateWindow", "dummy", "SDL_CreateWindow", 1, ErrOutput::kExactly,
     "INFO: Could not create window: injected failure"},
    {"CreateRenderer", "dummy", "SDL_CreateRenderer", 1, ErrOutput::kExactly,
     "INFO: Could not create renderer: injected failure"},
    // The second stream is the icon, the third the text's font.
    {"TextFontStream", "dummy", "SDL_RWFromConstMem", 3, ErrOutput::kExactly,
     "INFO: Could not get font resource data: injected failure"},
    {"TextFont", "dummy", "TTF_OpenFontIndexRW", 2, ErrOutput::kExactly,
     "INFO: Could not open font: injected failure"},
};

// ALSA's failure is only certain on a machine with no sound card.
bool HasSoundCard()
{
    DIR *dir = opendir("/dev/snd");
    if (!dir) {
        return false;
    }
    bool found = false;
    while (const dirent *entry = readdir(dir)) {
        found = found || strncmp(entry->d_name, "pcm", 3) == 0;
    }
    closedir(dir);
    return found;
}

// True if a line of `text` begins with `start` and goes on past it.
bool HasLineStarting(const std::string &text, const std::string &start)
{
    std::istringstream lines(text);
    std::string each;
    while (std::getline(lines, each)) {
        if (each.size() > start.size() && each.compare(0, start.size(), start) == 0) {
            return true;
        }
    }
    return false;
}

class StartupFailureTest : public XServerTest, public ::testing::WithParamInterface<StartupFailure>
{
};

TEST_P(StartupFailureTest, LogsOneLineAndExitsWith255)
{
    const StartupFailure &row = GetParam();
    if (std::string(row.audio_driver) == "alsa" && HasSoundCard()) {
        GTEST_SKIP() << "this machine has a sound card, so ALSA would open it";
    }

    EnvChanges env = ProgramEnv();
    env["SDL_AUDIODRIVER"] = std::string(row.audio_driver);
    if (row.fail_call) {
        ASSERT_TRUE(AddFailure(env, row.fail_call, row.fail_at)) << "FAIL_PRELOAD is not set";
    }

    Process program;
    std::string error;
    ASSERT_TRUE(program.Start({ProgramPath()}, env, error)) << error;
    ASSERT_TRUE(program.WaitForExit(milliseconds(10000)))
        << "still running after 10 s; stderr: " << program.Stderr();

    EXPECT_TRUE(program.ExitedWith(255)) << program.DescribeEnd();
    const std::string err = program.Stderr();
    switch (row.check) {
    case ErrOutput::kExactly:
        EXPECT_EQ(err, std::string(row.line) + "\n");
        break;
    case ErrOutput::kStartsA:
        EXPECT_TRUE(HasLineStarting(err, row.line)) << "stderr:\n" << err;
        break;
    case ErrOutput::kEmpty:
        EXPECT_EQ(err, "");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StartupFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<StartupFailure> &row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace e2e

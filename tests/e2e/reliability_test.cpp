// SPDX-License-Identifier: Zlib
// The program through what a long day on a desktop brings: a flood of input,
// the process stopped and continued, and the renderer losing its state.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "e2e_probe.h"
#include "e2e_window.h"

namespace e2e {
namespace {

constexpr double kTickMs = 1000.0 / 30;
// A column moves at most 14 px a tick, so one that falls the whole way and
// starts again above the window takes at least 100 ticks; then it draws at
// most 2 + 19 random values more than its one a tick.
constexpr long kRelaunchTicks = 100;
constexpr long kRelaunchCalls = 21;
// 300 ms is 9 ticks: every lit column moves 45 px or more.
constexpr milliseconds kMotionGap(300);
constexpr milliseconds kMotionWait(5000);
constexpr long kMinChangedPixels = 2000;

// The flood: 36,000 events, 4.5 a round, at three times what a 1000 Hz mouse
// and a fast typist give together. The loop empties the queue before every
// frame, so input that comes faster than it is taken holds every frame back
// until it stops; here, on a loaded machine, that began at about 6,000 a
// second, window moves being the dearest to take.
constexpr long kFloodRounds = 8000;
constexpr long kSyncEvery = 100;
constexpr double kFloodRate = 3000;
// Ticks come every 33 ms, but on a busy machine a frame can wait half a
// second even with no input at all; a loop held back by the flood would
// wait for all of its 12 s.
constexpr double kMaxFrameGapMs = 2000;

class ReliabilityTest : public ProgramWindowTest
{
  protected:
    void TearDown() override
    {
        if (!trace_path_.empty()) {
            unlink(trace_path_.c_str());
        }
    }

    // Runs the program with the probe library watching it.
    void StartWithProbe()
    {
        EnvChanges env = ProgramEnv();
        std::string error;
        ASSERT_TRUE(AddProbe(env, trace_path_, error)) << error;
        StartProgram(env);
    }

    void StartAndWaitForRain()
    {
        ASSERT_NO_FATAL_FAILURE(StartWithProbe());
        ASSERT_NO_FATAL_FAILURE(WaitForWindow());
        Frame frame;
        ASSERT_TRUE(Reaches(WaitForRain(frame), kArrivedRain))
            << "the rain never covered the window; program " << program_.DescribeEnd();
    }

    // The next frames show the rain, and it moves: a later look, some ticks
    // on, differs. That one is kept as `name`.ppm for a person to look at.
    void ExpectMovingRain(const std::string &name)
    {
        Frame first, later;
        ASSERT_TRUE(Grab(Dpy(), window_, first)) << "window gone; " << program_.DescribeEnd();
        // A slow build on a busy machine may show one frame for a while.
        WaitUntil(
            [&] {
                std::this_thread::sleep_for(kMotionGap);
                return !Grab(Dpy(), window_, later) ||
                       ChangedRainPixels(first, later) >= kMinChangedPixels;
            },
            kMotionWait);
        if (const char *dir = getenv("E2E_ARTIFACT_DIR")) {
            SavePpm(later, std::string(dir) + "/e2e-" + name + ".ppm");
        }
        SCOPED_TRACE(name);
        ExpectRain(MeasureRain(first), kSettledRain);
        ExpectRain(MeasureRain(later), kSettledRain);
        EXPECT_GE(ChangedRainPixels(first, later), kMinChangedPixels) << "the rain stood still";
    }

    std::string trace_path_;
};

TEST_F(ReliabilityTest, InputFloodLeavesItDrawingAndClosable)
{
    Display *dpy = Dpy();
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor))
        << "the X server lacks XTEST";
    StartAndWaitForRain();
    if (HasFatalFailure()) {
        return;
    }

    int x0 = 0, y0 = 0;
    Window child;
    XTranslateCoordinates(dpy, window_, DefaultRootWindow(dpy), 0, 0, &x0, &y0, &child);
    std::vector<KeyCode> keys;
    for (KeySym sym = XK_a; sym <= XK_z; ++sym) {
        keys.push_back(XKeysymToKeycode(dpy, sym));
    }

    // Every round moves the pointer across the window twice and presses and
    // releases a letter; every fourth one also moves the focus, every other
    // fourth moves the window by a pixel. The server is synchronised every
    // few hundred events, and the stream held to kFloodRate.
    long motions = 0, keys_sent = 0, focus_changes = 0, moves = 0;
    const double started = MonotonicMs();
    for (long i = 0; i < kFloodRounds; ++i) {
        for (int m = 0; m < 2; ++m) {
            const int x = x0 + 10 + static_cast<int>((i * 37 + m * 400) % (kWidth - 20));
            const int y = y0 + 10 + static_cast<int>((i * 23 + m * 300) % (kHeight - 20));
            XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
            motions++;
        }
        const KeyCode key = keys[static_cast<size_t>(i) % keys.size()];
        XTestFakeKeyEvent(dpy, key, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, False, CurrentTime);
        keys_sent += 2;
        if (i % 4 == 0) {
            XSetInputFocus(dpy, (i / 4) % 2 ? PointerRoot : window_, RevertToPointerRoot,
                           CurrentTime);
            focus_changes++;
        } else if (i % 4 == 2) {
            XMoveWindow(dpy, window_, x0 + static_cast<int>((i / 4) % 2), y0);
            moves++;
        }
        if (i % kSyncEvery == kSyncEvery - 1) {
            XSync(dpy, False);
            const double sent = static_cast<double>(motions + keys_sent + focus_changes + moves);
            const double ahead_ms = started + 1000.0 * sent / kFloodRate - MonotonicMs();
            if (ahead_ms > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ahead_ms));
            }
        }
    }
    XSync(dpy, False);
    const double ended = MonotonicMs();
    const long total = motions + keys_sent + focus_changes + moves;

    // Frames went on while the input poured in: no long wait between two
    // frames that moved the rain.
    const ProbeTrace trace = ReadTrace(trace_path_);
    double last = started, longest_gap = 0;
    long frames = 0;
    for (const TickFrame &f : trace.frames) {
        if (f.at_ms > started && f.at_ms <= ended) {
            longest_gap = std::max(longest_gap, f.at_ms - last);
            last = f.at_ms;
            frames++;
        }
    }
    longest_gap = std::max(longest_gap, ended - last);
    printf("flood: %ld events (%ld pointer motions, %ld key presses and releases, %ld focus "
           "changes, %ld window moves) in %.0f ms; %ld frames moved the rain meanwhile, at "
           "most %.0f ms apart\n",
           total, motions, keys_sent, focus_changes, moves, ended - started, frames, longest_gap);
    EXPECT_LE(longest_gap, kMaxFrameGapMs) << "the flood held the frames back";

    ExpectMovingRain("after-flood");
    const double asked = MonotonicMs();
    RequestClose();
    ExpectCleanExit(milliseconds(1000));
    printf("flood: closed %.0f ms after the request\n", MonotonicMs() - asked);
}

TEST_F(ReliabilityTest, StallRunsEveryMissedTick)
{
    StartAndWaitForRain();
    if (HasFatalFailure()) {
        return;
    }
    const size_t before = ReadTrace(trace_path_).frames.size();
    ASSERT_GT(before, 0u) << "the probe saw no frame run a tick";

    const double stopped = MonotonicMs();
    ASSERT_EQ(kill(program_.Pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(milliseconds(3000));
    const double stall_ms = MonotonicMs() - stopped;
    ASSERT_EQ(kill(program_.Pid(), SIGCONT), 0);

    // On a busy machine the continued process may wait a while for a core.
    ProbeTrace trace;
    ASSERT_TRUE(WaitUntil(
        [&] {
            trace = ReadTrace(trace_path_);
            return trace.frames.size() > before + 1 || program_.HasExited();
        },
        milliseconds(5000)))
        << "no frame ran a tick within 5 s of SIGCONT";
    ASSERT_TRUE(program_.Running()) << program_.DescribeEnd();
    ExpectMovingRain("after-stall");
    TickFrame catch_up = {0, 0, stopped};
    for (size_t i = before; i < trace.frames.size(); ++i) {
        if (trace.frames[i].rand_calls > catch_up.rand_calls) {
            catch_up = trace.frames[i];
        }
    }
    // All the ticks the stall held back run in the first frame after it. Each
    // tick takes one random value per column, and only columns that start
    // again take more, so the count brackets the number of ticks.
    const long missed = static_cast<long>(std::floor(stall_ms / kTickMs));
    // Its time runs from the frame before the stop (allowed a second) to its
    // own present, however long the continued process waited for a core.
    const long at_most =
        static_cast<long>(std::ceil((catch_up.at_ms - stopped + 1000.0) / kTickMs));
    const long fewest = kColumns * (missed - 1);
    const long most =
        kColumns * at_most + kColumns * kRelaunchCalls * (at_most / kRelaunchTicks + 1);
    printf("stall: stopped %.0f ms (%ld ticks); the frame after it drew %ld random values, "
           "%ld ticks' worth at %d a tick\n",
           stall_ms, missed, catch_up.rand_calls, catch_up.rand_calls / kColumns, kColumns);
    EXPECT_GE(catch_up.rand_calls, fewest) << "missed ticks were dropped";
    EXPECT_LE(catch_up.rand_calls, most) << "more ticks ran than the stall held back";

    RequestClose();
    ExpectCleanExit(milliseconds(10000));
}

TEST_F(ReliabilityTest, RenderResetsLeaveTheRainDrawn)
{
    StartAndWaitForRain();
    if (HasFatalFailure()) {
        return;
    }
    constexpr int kResets = 3;
    for (int round = 1; round <= kResets; ++round) {
        ASSERT_EQ(kill(program_.Pid(), SIGUSR1), 0);
        ProbeTrace trace;
        const bool taken = WaitUntil(
            [&] {
                trace = ReadTrace(trace_path_);
                return (trace.targets_resets >= round && trace.device_resets >= round) ||
                       program_.HasExited();
            },
            milliseconds(5000));
        ASSERT_TRUE(taken && trace.targets_resets == round && trace.device_resets == round)
            << "the program took " << trace.targets_resets << " target and " << trace.device_resets
            << " device resets of " << round << "; " << program_.DescribeEnd();
        ExpectMovingRain("after-reset-" + std::to_string(round));
    }
    RequestClose();
    ExpectCleanExit(milliseconds(10000));
}

}  // namespace
}  // namespace e2e

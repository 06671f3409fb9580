// SPDX-License-Identifier: Zlib
// Helpers for the end-to-end tests: child processes, a private X server and
// bounded waits.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Xlib's Display, declared here so that its macros stay out of every test.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): the name is Xlib's

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls `done` until it holds or `limit` has passed; true if it held.
bool WaitUntil(const std::function<bool()> &done, milliseconds limit);

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// `env` with the library that breaks calls (fail_preload.cpp) preloaded to
// break the `at`-th call of `call`; false if the library is not known
// (FAIL_PRELOAD).
bool AddFailure(EnvChanges &env, const char *call, int at);

// A child process whose standard output and error go to private files. It is killed
// and reaped when the object goes away, so a failed assertion never leaves
// it running.
class Process
{
  public:
    Process() = default;
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Starts argv[0] (a path) with the current environment changed by `env`.
    // `keep_fd`, when not -1, stays open in the child under the same number.
    // Returns false, with a message in `error`, if it could not be started.
    bool Start(const std::vector<std::string> &argv, const EnvChanges &env, std::string &error,
               int keep_fd = -1);

    pid_t Pid() const
    {
        return pid_;
    }
    bool Running() const
    {
        return pid_ > 0 && !exited_;
    }

    // Waits at most `limit` for the child to end; true if it did.
    bool WaitForExit(milliseconds limit);
    // Checks once, without blocking, whether the child has ended.
    bool HasExited();

    // True if the child has ended by exiting with `code`.
    bool ExitedWith(int code) const;
    // A readable account of how the child ended, for failure messages.
    std::string DescribeEnd() const;

    // Everything the child wrote on standard error so far.
    std::string Stderr() const;
    // And on standard output.
    std::string Stdout() const;

    // Sends `sig`; if the child does not end within `limit`, kills it.
    void Stop(int sig, milliseconds limit);

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string stderr_path_;
    std::string stdout_path_;
};

// The program under test, from TEVRIN_EXE (set by CTest).
std::string ProgramPath();
// The screen saver under test, from TEVRIN_SAVER_EXE.
std::string SaverPath();
// The command line that starts it: TEVRIN_RUNNER, when set, names what runs
// it (an emulator for a program built for another machine).
std::vector<std::string> ProgramCommand();
// `limit` stretched by TEVRIN_TIME_SCALE (a whole number, 1 when unset), for
// a program that runs emulated and so many times slower.
milliseconds Scaled(milliseconds limit);

// What a suite that starts a compositor of its own does at its start and
// end. A runtime folder under /tmp named from `prefix` (such as
// "tevrin-sway"); false, with a message in `error`, if none could be made.
bool MakeRuntimeDir(const char *prefix, std::string &dir, std::string &error);
// Waits until `ready` or the compositor's end; when it ended or 15 s went
// by, says in `error` that `name` did not start, with what it wrote.
void WaitForCompositor(Process &compositor, const char *name, const std::function<bool()> &ready,
                       std::string &error);
// Ends the compositor, if any, and removes its runtime folder and `files`.
void EndCompositor(Process *&compositor, std::string &runtime_dir,
                   const std::vector<std::string> &files = {});

// Starts one Xvfb per test suite on a display it picks itself, and opens an
// Xlib connection to it.
class XServerTest : public ::testing::Test
{
  public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

  protected:
    void SetUp() override;

    // What SetUpTestSuite does, with the screen's size ("1280x1024x24") and
    // further options of Xvfb's a suite of its own may choose.
    static void StartServer(const std::string &screen, const std::vector<std::string> &options);
    // Fails every test of the suite with `error`, which a suite's own setup found.
    static void FailSetup(const std::string &error)
    {
        setup_error_ = error;
    }

    // ":N" of the private server.
    static const std::string &DisplayName()
    {
        return display_name_;
    }
    static _XDisplay *Dpy()
    {
        return display_;
    }

    // Environment for the program: our display, the dummy audio driver and
    // nothing inherited that could steer SDL elsewhere.
    static EnvChanges ProgramEnv();

  private:
    static Process *server_;
    static std::string display_name_;
    static _XDisplay *display_;
    static std::string setup_error_;
};

}  // namespace e2e

// SPDX-License-Identifier: Zlib
// tevrin-term whose terminal goes away under it, as when a terminal window
// or a tmux server is killed: it must end as the hang-up says, whether it
// was raining or paused, rather than wait on a terminal nobody reads.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// Reads what the program writes for `ms` milliseconds and, as a terminal
// does, answers each status request that ends a frame.
static void Drain(int fd, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string seen;
    char bytes[65536];
    while (std::chrono::steady_clock::now() < until) {
        pollfd readable = {fd, POLLIN, 0};
        if (poll(&readable, 1, 20) <= 0) {
            continue;
        }
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count <= 0) {
            return;
        }
        seen.append(bytes, (size_t)count);
        for (size_t at; (at = seen.find("\x1b[5n")) != std::string::npos;) {
            seen.erase(0, at + 4);
            ASSERT_EQ(write(fd, "\x1b[0n", 4), 4);
        }
        // A request cut in two is kept whole for the next read.
        seen.erase(0, seen.size() > 3 ? seen.size() - 3 : 0);
    }
}

struct HangupCase {
    const char *name;
    const char *keys;  // typed before the terminal goes
};

class TermHangup : public testing::TestWithParam<HangupCase>
{
};

TEST_P(TermHangup, EndsByTheHangUp)
{
    winsize size = {24, 80, 0, 0};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The hang-up's signal is not sent to a program outside the
        // terminal's foreground, or started with it ignored: its input
        // going away must end it all the same.
        signal(SIGHUP, SIG_IGN);
        setenv("TERM", "xterm-256color", 1);
        const char *path = getenv("TEVRIN_TERM_EXE");
        execl(path ? path : TEVRIN_TERM_EXE, "tevrin-term", "--seed", "3", (char *)nullptr);
        _exit(127);
    }
    Drain(master, 500);
    const std::string keys = GetParam().keys;
    if (!keys.empty()) {
        ASSERT_EQ(write(master, keys.data(), keys.size()), (ssize_t)keys.size());
        Drain(master, 300);
    }
    close(master);

    // Generous: the program has only to notice, not to be quick.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = waitpid(pid, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "tevrin-term went on 5 s after its terminal hung up";
    }
    // A frame written to the gone terminal may fail first (status 1);
    // paused, nothing is written, and only the input can tell.
    if (!keys.empty()) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
    } else {
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 1))
            << "status " << status;
    }
}

INSTANTIATE_TEST_SUITE_P(States, TermHangup,
                         testing::Values(HangupCase{"Raining", ""}, HangupCase{"Paused", "p"}),
                         [](const testing::TestParamInfo<HangupCase> &param) {
                             return std::string(param.param.name);
                         });

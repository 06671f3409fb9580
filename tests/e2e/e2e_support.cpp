// SPDX-License-Identifier: Zlib
#include "e2e_support.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

// Runs child processes for the tests, waits for them within bounds and gives a suite a private
// Xvfb with an Xlib connection. WaitUntil is the polling loop under the waits: it tries the
// condition before it looks at the clock, so even a zero limit gets one try. Process forks with
// its output in temporary files, and HasExited or Stop records the end that ExitedWith and
// DescribeEnd report. XServerTest keeps server, display and setup error in statics the suite
// shares: StartServer notes a failure there and SetUp turns it into a test failure.
bool WaitUntil(const std::function<bool()> &done, milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (done()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}

namespace {

// Reads a whole file; empty if it cannot be read.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Apply this to the map ProgramEnv returned: the assignment replaces its nullopt for LD_PRELOAD,
// which would remove the variable in the child. Only `env` changes, so the test process itself
// runs without the library.
bool AddFailure(EnvChanges &env, const char *call, int at)
{
    const char *preload = getenv("FAIL_PRELOAD");
    if (!preload) {
        return false;
    }
    env["LD_PRELOAD"] = std::string(preload);
    env["FAIL_CALL"] = std::string(call);
    env["FAIL_AT"] = std::to_string(at);
    return true;
}

std::string ProgramPath()
{
    const char *path = getenv("TEVRIN_EXE");
    return path ? path : "";
}

std::string SaverPath()
{
    const char *path = getenv("TEVRIN_SAVER_EXE");
    return path ? path : "";
}

std::vector<std::string> ProgramCommand()
{
    std::vector<std::string> argv;
    // An empty runner counts as unset; as argv[0] it would be a path that cannot be executed.
    if (const char *runner = getenv("TEVRIN_RUNNER"); runner && *runner) {
        argv.emplace_back(runner);
    }
    argv.push_back(ProgramPath());
    return argv;
}

milliseconds Scaled(milliseconds limit)
{
    const char *scale = getenv("TEVRIN_TIME_SCALE");
    // With "3" a limit of 15000 ms becomes 45000 ms. Text that is no number gives 0, and that,
    // like a negative value, leaves the limit as it is.
    const long factor = scale ? strtol(scale, nullptr, 10) : 1;
    return limit * (factor > 1 ? factor : 1);
}

bool MakeRuntimeDir(const char *prefix, std::string &dir, std::string &error)
{
    // mkdtemp replaces the six X in place, so it needs a writable buffer. `dir` is set only on
    // success; while it is empty EndCompositor removes nothing.
    std::string path = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(&path[0])) {
        error = "mkdtemp failed";
        return false;
    }
    dir = path;
    return true;
}

void WaitForCompositor(Process &compositor, const char *name, const std::function<bool()> &ready,
                       std::string &error)
{
    // The wait also ends when the compositor does, which spares the full 15 s after an early
    // failure. WaitUntil then returns true as well, so the end has to be asked for again.
    if (!WaitUntil([&] { return ready() || compositor.HasExited(); }, milliseconds(15000)) ||
        compositor.HasExited()) {
        error = std::string(name) + " did not start (" + compositor.DescribeEnd() +
                "): " + compositor.Stderr();
    }
}

void EndCompositor(Process *&compositor, std::string &runtime_dir,
                   const std::vector<std::string> &files)
{
    if (compositor) {
        // The compositor has to be gone before its folder is removed, or it could still write
        // there.
        compositor->Stop(SIGTERM, milliseconds(5000));
        delete compositor;
        compositor = nullptr;
    }
    if (!runtime_dir.empty()) {
        std::string remove = "rm -rf '" + runtime_dir + "'";
        for (const std::string &file : files) {
            remove += " '" + file + "'";
        }
        EXPECT_EQ(system(remove.c_str()), 0);
        runtime_dir.clear();
    }
}

Process::~Process()
{
    // SIGKILL, because a destructor cannot count on the child's cooperation. The output files go
    // afterwards, so Stderr and Stdout must be read while the object lives.
    if (Running()) {
        Stop(SIGKILL, milliseconds(5000));
    }
    if (!stderr_path_.empty()) {
        unlink(stderr_path_.c_str());
    }
    if (!stdout_path_.empty()) {
        unlink(stdout_path_.c_str());
    }
}

bool Process::Start(const std::vector<std::string> &argv, const EnvChanges &env, std::string &error,
                    int keep_fd)
{
    // Everything the child needs is built before fork, which then only execs.
    std::map<std::string, std::string> vars;
    // A map holds one value for a name, so a change replaces the inherited entry instead of adding
    // a second. The split is at the first equals sign: "A=b=c" is A with the value "b=c".
    for (char **e = environ; *e; ++e) {
        const char *eq = strchr(*e, '=');
        if (eq) {
            vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
        }
    }
    for (const auto &[name, value] : env) {
        if (value) {
            vars[name] = *value;
        } else {
            vars.erase(name);
        }
    }
    std::vector<std::string> env_strings;
    env_strings.reserve(vars.size());
    for (const auto &[name, value] : vars) {
        env_strings.push_back(name + "=" + value);
    }
    // These pointers lead into env_strings, which must not grow from here on: moved strings would
    // leave them dangling. execve finds the end of the list by the null pointer.
    std::vector<char *> envp;
    envp.reserve(env_strings.size() + 1);
    for (auto &s : env_strings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char *> argp;
    argp.reserve(args.size() + 1);
    for (auto &s : args) {
        argp.push_back(s.data());
    }
    argp.push_back(nullptr);

    char path[] = "/tmp/tevrin-e2e-stderr-XXXXXX";
    const int err_fd = mkstemp(path);
    if (err_fd < 0) {
        error = std::string("mkstemp: ") + strerror(errno);
        return false;
    }
    // Kept as soon as the file exists, so that the destructor removes it even if a later step
    // fails.
    stderr_path_ = path;
    char out_path[] = "/tmp/tevrin-e2e-stdout-XXXXXX";
    const int out_fd = mkstemp(out_path);
    if (out_fd < 0) {
        error = std::string("mkstemp: ") + strerror(errno);
        close(err_fd);
        return false;
    }
    stdout_path_ = out_path;
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) {
        error = std::string("open /dev/null: ") + strerror(errno);
        close(err_fd);
        close(out_fd);
        return false;
    }

    // Taken before the fork, for the child to compare its parent with.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + strerror(errno);
        close(err_fd);
        close(out_fd);
        close(null_fd);
        return false;
    }
    if (pid == 0) {
        dup2(null_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        // Clears close-on-exec in the child only; the parent's descriptor keeps its flag.
        if (keep_fd >= 0) {
            fcntl(keep_fd, F_SETFD, 0);
        }
        // Should the test itself die, its children must not outlive it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal counts only from the prctl call on. A parent that died before it would
        // send none, but the child then has another parent and can tell by the pid.
        if (getppid() != parent) {
            _exit(127);
        }
        // Returns only on failure. Start has succeeded for the parent by then, so a path that
        // cannot be run shows up as exit status 127.
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    close(err_fd);
    close(out_fd);
    close(null_fd);
    pid_ = pid;
    exited_ = false;
    return true;
}

bool Process::HasExited()
{
    // A pid of -1 must not reach waitpid, where it means any child. A reaped child is not asked
    // for again either, as its pid may be reused.
    if (pid_ <= 0 || exited_) {
        return exited_;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        status_ = status;
    }
    return exited_;
}

bool Process::WaitForExit(milliseconds limit)
{
    return WaitUntil([this] { return HasExited(); }, limit);
}

// Judges the recorded end without polling, so HasExited, WaitForExit or Stop must have seen it
// first. Death by a signal matches no code.
bool Process::ExitedWith(int code) const
{
    return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == code;
}

std::string Process::DescribeEnd() const
{
    std::ostringstream text;
    if (!exited_) {
        text << "still running";
    } else if (WIFEXITED(status_)) {
        text << "exited with status " << WEXITSTATUS(status_);
    } else if (WIFSIGNALED(status_)) {
        text << "killed by signal " << WTERMSIG(status_) << " (" << strsignal(WTERMSIG(status_))
             << ")";
    } else {
        text << "ended with raw status " << status_;
    }
    return text.str();
}

std::string Process::Stderr() const
{
    return stderr_path_.empty() ? std::string() : ReadFile(stderr_path_);
}

std::string Process::Stdout() const
{
    return stdout_path_.empty() ? std::string() : ReadFile(stdout_path_);
}

void Process::Stop(int sig, milliseconds limit)
{
    if (!Running()) {
        return;
    }
    kill(pid_, sig);
    // The limit applies twice: with SIGTERM and 5000 ms, up to 5 s for a willing end and 5 s more
    // after SIGKILL.
    if (!WaitForExit(limit) && sig != SIGKILL) {
        kill(pid_, SIGKILL);
        WaitForExit(limit);
    }
    if (!exited_) {
        // Reap it in any case; SIGKILL cannot be ignored, so this returns.
        if (waitpid(pid_, &status_, 0) == pid_) {
            exited_ = true;
        }
    }
}

Process *XServerTest::server_ = nullptr;
std::string XServerTest::display_name_;
_XDisplay *XServerTest::display_ = nullptr;
std::string XServerTest::setup_error_;

namespace {

// Windows of the program vanish when it quits; a request that names one must
// then fail the check that made it, not end the whole test run as Xlib's
// default handler would.
int IgnoreXError(Display *, XErrorEvent *)
{
    // Xlib ignores this value. The failure shows in the call's own result, such as a null image
    // from XGetImage.
    return 0;
}

}  // namespace

void XServerTest::SetUpTestSuite()
{
    StartServer("1280x1024x24", {});
}

void XServerTest::StartServer(const std::string &screen, const std::vector<std::string> &options)
{
    // The statics outlive a suite, so an earlier suite's error would otherwise fail this one.
    setup_error_.clear();
    XSetErrorHandler(IgnoreXError);
    int fds[2];
    // Close-on-exec keeps the read end out of Xvfb; Start lifts the flag for the write end through
    // `keep_fd`.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        setup_error_ = std::string("pipe: ") + strerror(errno);
        return;
    }
    server_ = new Process;
    // -displayfd lets Xvfb choose a free display and tell us its number, so
    // parallel runs never fight over one.
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                     "-screen",       "0",          screen,
                                     "-nolisten",     "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::string error;
    const bool started = server_->Start(argv, {}, error, fds[1]);
    // While this copy is open the pipe never reports its end, and a server that died at once would
    // be noticed only after 15 s.
    close(fds[1]);
    if (!started) {
        setup_error_ = "cannot start Xvfb: " + error;
        close(fds[0]);
        return;
    }

    std::string number;
    const auto deadline = Clock::now() + milliseconds(15000);
    // The number may come in pieces, and the newline marks it complete: "1" and then "2\n" make
    // display ":12". The 100 ms poll lets the deadline be checked while nothing arrives.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                break;  // Xvfb closed the pipe without a number: it failed.
            }
            number.append(buf, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        // Called for its effect: it records the status that DescribeEnd reports.
        server_->HasExited();
        setup_error_ =
            "Xvfb gave no display number (" + server_->DescribeEnd() + "): " + server_->Stderr();
        return;
    }
    display_name_ = ":" + number.substr(0, number.find('\n'));
    display_ = XOpenDisplay(display_name_.c_str());
    if (!display_) {
        setup_error_ = "cannot open display " + display_name_;
    }
}

void XServerTest::TearDownTestSuite()
{
    // The connection closes before the server stops, since Xlib ends the whole process when it
    // finds its connection broken.
    if (display_) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (server_) {
        server_->Stop(SIGTERM, milliseconds(5000));
        delete server_;
        server_ = nullptr;
    }
    display_name_.clear();
}

void XServerTest::SetUp()
{
    ASSERT_TRUE(setup_error_.empty()) << setup_error_;
    ASSERT_NE(display_, nullptr);
    ASSERT_FALSE(ProgramPath().empty()) << "TEVRIN_EXE is not set";
}

EnvChanges XServerTest::ProgramEnv()
{
    // The nullopt entries are needed because Start begins with the test's own environment, where
    // these variables may be set.
    return {
        {"DISPLAY", display_name_},        {"SDL_AUDIODRIVER", std::string("dummy")},
        {"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
        {"LD_PRELOAD", std::nullopt},
    };
}

}  // namespace e2e

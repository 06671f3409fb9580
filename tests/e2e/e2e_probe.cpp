// SPDX-License-Identifier: Zlib
#include "e2e_probe.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace e2e {

// Sets up a program's environment so that the probe library traces it, and reads the trace back.
// AddProbe comes first and names a new file, the program then runs with that environment, and
// ReadTrace sorts the file's lines into frames, puts and resets. A file that cannot be opened
// reads as an empty trace.
double MonotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

ProbeTrace ReadTrace(const std::string &path)
{
    ProbeTrace trace;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "frame") {
            TickFrame tick_frame = {};
            std::string rand_word, at_word;
            // The label words are read but not checked. A line cut short fails here and is dropped
            // whole.
            if (words >> tick_frame.number >> rand_word >> tick_frame.rand_calls >> at_word >>
                tick_frame.at_ms) {
                trace.frames.push_back(tick_frame);
            }
        } else if (kind == "put") {
            PutPixels put = {};
            std::string at_word;
            // The window is written in hexadecimal, so 1c is window 28.
            if (words >> std::hex >> put.window >> std::dec >> at_word >> put.at_ms) {
                trace.puts.push_back(put);
            }
        } else if (kind == "reset") {
            std::string which;
            words >> which;
            trace.targets_resets += which == "targets";
            trace.device_resets += which == "device";
        }
    }
    return trace;
}

bool AddProbe(EnvChanges &env, std::string &trace_path, std::string &error)
{
    const char *probe = getenv("PROBE_PRELOAD");
    if (!probe) {
        error = "PROBE_PRELOAD is not set";
        return false;
    }
    // An array and not a pointer to a literal, because mkstemp writes the name it chose over the
    // X's.
    char path[] = "/tmp/tevrin-e2e-probe-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        error = "cannot make a trace file in /tmp";
        return false;
    }
    close(fd);
    trace_path = path;
    env["LD_PRELOAD"] = std::string(probe);
    env["PROBE_TRACE"] = trace_path;
    return true;
}

}  // namespace e2e

// SPDX-License-Identifier: Zlib
#include "e2e_probe.h"

#include <time.h>

#include <fstream>
#include <sstream>

namespace e2e {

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
            if (words >> tick_frame.number >> rand_word >> tick_frame.rand_calls >> at_word >>
                tick_frame.at_ms) {
                trace.frames.push_back(tick_frame);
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

}  // namespace e2e

// SPDX-License-Identifier: Zlib
// What the probe library (probe_preload.cpp) writes about the frames a
// program presents, read back.
#pragma once

#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {

// A presented frame that ran the rain's clock, as the probe library saw it.
struct TickFrame {
    long number;      // of all presents, counted from 1
    long rand_calls;  // since the previous present
    double at_ms;     // CLOCK_MONOTONIC
};

// A piece of a window's pixels that the program sent itself.
struct PutPixels {
    unsigned long window;
    double at_ms;  // CLOCK_MONOTONIC
};

// What the probe library saw the program do.
struct ProbeTrace {
    std::vector<TickFrame> frames;  // in order
    std::vector<PutPixels> puts;    // in order
    int targets_resets = 0;
    int device_resets = 0;
};

// CLOCK_MONOTONIC in milliseconds, the probe's own clock.
double MonotonicMs();

ProbeTrace ReadTrace(const std::string &path);

// `env` with the probe library preloaded and tracing to a new file, whose
// path goes to `trace_path`; false, with the reason in `error`, if the
// library is not known (PROBE_PRELOAD) or no file could be made.
bool AddProbe(EnvChanges &env, std::string &trace_path, std::string &error);

}  // namespace e2e

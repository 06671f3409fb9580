#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Builds the benchmarks and prints the figures of docs/performance.md: frame
# rates side by side, the cost of a tick, and the program's memory over a run.
# usage: bench/run.sh [seconds for the memory run, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

. bench/common.sh
build_targets tevrin tevrin_bench tick_bench

export SDL_AUDIODRIVER=dummy
screen=(-s '-screen 0 1280x1024x24')

# The renderer SDL picks (OpenGL under Xvfb), then each one the identity tests
# run, chosen by name. SDL does not batch the draws of a renderer chosen by
# name, so "opengl" by name is measured too.
for driver in default opengl opengles2 software; do
    echo "== frames (${driver} renderer)"
    if [[ $driver == default ]]; then
        xvfb-run -a "${screen[@]}" build/bench/tevrin_bench --rounds=20 --frames=100
    else
        SDL_RENDER_DRIVER=$driver xvfb-run -a "${screen[@]}" build/bench/tevrin_bench --rounds=20 --frames=100
    fi
done

# Bigger cells of another face: each frame's share of the ceiling must hold.
echo "== frames (default renderer), --size 32 --charset katakana"
xvfb-run -a "${screen[@]}" build/bench/tevrin_bench --rounds=20 --frames=100 --size 32 --charset katakana

echo "== one tick"
build/bench/tick_bench --benchmark_min_time=0.2

echo "== the program's memory over ${seconds} s"
# Resident memory every five seconds, then the peak; the first sample is taken
# once start-up and the first frames are over.
xvfb-run -a "${screen[@]}" bash -c '
    build/tevrin & pid=$!
    for ((t = 5; t <= '"$seconds"'; t += 5)); do
        sleep 5
        echo "${t} s: $(awk "/^VmRSS/ {print \$2, \$3}" /proc/$pid/status)"
    done
    awk "/^VmHWM/ {print \"peak:\", \$2, \$3}" /proc/$pid/status
    kill -TERM $pid
    wait $pid
'

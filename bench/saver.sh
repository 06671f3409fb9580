#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# What the screen saver costs while nobody watches: processor time of the
# whole process (all threads) per second of rain, and the frames it presents,
# on the root window of an Xvfb of each size; beside it, in the same run and
# taking turns, xscreensaver's glmatrix hack (package xscreensaver-gl) when
# it is installed. At 3840x2160 the X resources say the desktop is scaled
# twice (Xft.dpi 192), as a 4K monitor's usually is, so the saver's size
# follows it to 32-point glyphs.
# usage: bench/saver.sh [seconds measured per turn, default 10] [turns, default 3]
#   SAVER_SIZES  the screens, default "800x600 1280x1024 3840x2160"
#   SAVER_ARGS   settings for the saver, such as "--glow 100"
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
turns=${2:-3}
warmup=3
glmatrix=/usr/libexec/xscreensaver/glmatrix
read -ra settings <<<"${SAVER_ARGS:-}"

. bench/common.sh
build_targets tevrin_saver tevrin_probe_preload
probe=$PWD/build/tests/e2e/libtevrin_probe_preload.so
trace=$(mktemp)
server=
trap 'rm -f "$trace"; [ -z "$server" ] || kill "$server" 2>/dev/null || true' EXIT

# Measures one program (the arguments after the first) for $seconds after
# $warmup: prints "<share of a core in %> <frames a second> <X server's share
# in %>", the frames counted only when the first argument is 1 (the probe's
# trace). The server's time shows work handed to it rather than saved.
measure() {
    local counted=$1
    shift
    "$@" & local pid=$!
    sleep "$warmup"
    local cpu0 frames0 x0
    cpu0=$(cpu_ticks "$pid")
    x0=$(cpu_ticks "$server")
    frames0=$(wc -l <"$trace")
    sleep "$seconds"
    local cpu1 frames1 x1
    cpu1=$(cpu_ticks "$pid")
    x1=$(cpu_ticks "$server")
    frames1=$(wc -l <"$trace")
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    local hz
    hz=$(getconf CLK_TCK)
    awk -v c=$((cpu1 - cpu0)) -v f=$((frames1 - frames0)) -v x=$((x1 - x0)) -v s="$seconds" \
        -v hz="$hz" -v counted="$counted" 'BEGIN {
            printf "%.1f %s %.1f\n", 100 * c / hz / s,
                counted ? sprintf("%.1f", f / s) : "-", 100 * x / hz / s }'
}

for size in ${SAVER_SIZES:-800x600 1280x1024 3840x2160}; do
    display=:$((RANDOM % 400 + 300))
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp 2>/dev/null &
    server=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    scale=
    if [ "$size" = 3840x2160 ]; then
        echo 'Xft.dpi: 192' | xrdb -merge
        scale=", Xft.dpi 192: 32-point glyphs"
    fi
    echo "== ${size}${scale}${SAVER_ARGS:+, $SAVER_ARGS}, ${seconds} s a turn after ${warmup} s, ${turns} turns"
    printf '%-5s %12s %9s %12s %14s %12s %6s\n' turn "tevrin %core" frames/s "its X %core" \
        "glmatrix %core" "its X %core" ratio
    for turn in $(seq "$turns"); do
        : >"$trace"
        read -r cpu fps xcpu < <(measure 1 env PROBE_TRACE="$trace" LD_PRELOAD="$probe" \
            build/tevrin-saver --root "${settings[@]}")
        other=- other_x=- ratio=-
        if [ -x "$glmatrix" ]; then
            read -r other _ other_x < <(measure 0 "$glmatrix" -root)
            ratio=$(awk -v a="$cpu" -v b="$other" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        fi
        printf '%-5s %12s %9s %12s %14s %12s %6s\n' "$turn" "$cpu" "$fps" "$xcpu" "$other" \
            "$other_x" "$ratio"
    done
    kill "$server"
    wait "$server" 2>/dev/null || true
    server=
done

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

for size in ${SAVER_SIZES:-800x600 1280x1024 3840x2160}; do
    start_server "$size"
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

#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# What the rain costs in a terminal: tevrin-term beside Debian's cmatrix and
# neo (package neo-cli), each at its defaults, each in a detached tmux pane of
# 200 x 50 on a tmux server of its own, all at once over the same seconds.
# tevrin-term runs three times: in the colours the environment gives it
# (24-bit), in the 256 colours neo draws in under the same environment, and
# in 24-bit colour over the terminal's own background (--background
# terminal), whose bytes a second are set beside those over black.
#
# Every pane gets LANG=C.UTF-8, TERM=tmux-256color, COLORTERM=truecolor and
# no NO_COLOR; the mode each program then draws in is read from its pane at
# the end (38;2 codes: 24-bit, 38;5: 256, else 16).
#
# For each program, over the measured seconds after a warm-up: its processor
# time and its tmux server's (/proc/PID/stat utime + stime, % of one core),
# the bytes and write calls it made (/proc/PID/io wchar and syscw), and the
# times it went to sleep (voluntary context switches).
#
# Frames: a write is not a frame (curses sends a frame in hundreds of calls).
# tevrin-term writes a frame in as many calls as the terminal's buffer takes
# without waiting; its frames a second are its bytes a second over the bytes
# a frame of the model (below) with the status request that ends each.
# cmatrix and neo draw a frame and then sleep until the next, and a frame of
# theirs (2 to 4 KB, in writes of tens of bytes) never fills the terminal's
# buffer, so they sleep once a frame: their frames are their sleeps. (Their
# sleeps come out at cmatrix's 40 ms delay plus its drawing, 24 a second, and
# at neo's 110.) A large write can sleep too, until tmux has read it:
# tevrin-term's sleeps show how often that happens. Counting bursts of output
# by the time between them (pipe-pane) was tried and dropped: on a busy
# machine the gaps within a frame and between neo's frames overlap.
#
# tevrin-term's changed cells are worked out from the model: term_frames
# makes the same ticks with the program's own grid and writer.
#
# usage: bench/term.sh [seconds measured, default 20] [tevrin-term, default
#   a release build made here]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
program=${2:-}
warmup=3
cols=200
rows=50

. scripts/deps.sh
install_missing "${TERM_BENCH_PACKAGES[@]}"
. bench/common.sh
build_targets term_frames
if [ -z "$program" ]; then
    cmake --preset release >/dev/null
    cmake --build build-release -j "$(nproc)" --target tevrin_term >/dev/null
    program=$PWD/build-release/tevrin-term
fi
frames_tool=$PWD/build/bench/term_frames

names=(tevrin-term "tevrin-term 256" cmatrix neo "tevrin-term bg")
commands=("$program" "$program --colormode 256" cmatrix neo "$program --background terminal")
sockets=()
for i in "${!names[@]}"; do
    sockets+=("termbench-$$-$i")
done
tmp=$(mktemp -d /tmp/termbench.XXXXXX)
cleanup() {
    for socket in "${sockets[@]}"; do
        tmux -L "$socket" kill-server 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

for i in "${!names[@]}"; do
    env -u NO_COLOR LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -L "${sockets[$i]}" -f /dev/null \
        new-session -d -x "$cols" -y "$rows" -s m \
        "env TERM=tmux-256color COLORTERM=truecolor ${commands[$i]}"
done

# "<time> <program's ticks> <server's ticks> <sleeps> <bytes> <writes>" of
# program $1 and its tmux server $2: each pane's seconds are its own, as
# reading them takes a while on a busy machine.
sample() {
    local sleeps=0 task
    for task in /proc/"$1"/task/*; do
        sleeps=$((sleeps + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")))
    done
    echo "$EPOCHREALTIME $(cpu_ticks "$1") $(cpu_ticks "$2") $sleeps" \
        "$(awk '/^(wchar|syscw):/ { printf "%s ", $2 }' "/proc/$1/io")"
}

sleep "$warmup"
pids=() servers=()
for i in "${!names[@]}"; do
    pids+=("$(tmux -L "${sockets[$i]}" display -p -t m '#{pane_pid}')")
    servers+=("$(tmux -L "${sockets[$i]}" display -p -t m '#{pid}')")
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for i in "${!names[@]}"; do sample "${pids[$i]}" "${servers[$i]}" >"$tmp/before.$i"; done
sleep "$seconds"
for i in "${!names[@]}"; do sample "${pids[$i]}" "${servers[$i]}" >"$tmp/after.$i"; done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

for i in "${!names[@]}"; do
    screen=$(tmux -L "${sockets[$i]}" capture-pane -p -e -t m)
    if [[ $screen == *'38;2;'* ]]; then
        echo 24-bit
    elif [[ $screen == *'38;5;'* ]]; then
        echo 256
    else
        echo 16
    fi >"$tmp/mode.$i"
done

# tevrin-term's frames by the model, over the measured seconds' ticks at the
# default 30 a second: one line a program of its own.
models=("truecolor black" "256 black" "" "" "truecolor terminal")
for i in "${!names[@]}"; do
    if [ -n "${models[$i]}" ]; then
        # shellcheck disable=SC2086 # mode and background, two words
        "$frames_tool" "$cols" "$rows" $((warmup * 30)) $((seconds * 30)) ${models[$i]} \
            >"$tmp/model.$i"
    fi
done

echo "== ${cols} x ${rows} cells, ${seconds} s after ${warmup} s; load average ${load_before}" \
    "before, ${load_after} after"
printf '%-16s %6s %9s %8s %8s %8s %8s %8s %9s %8s\n' program mode frames/s "%core" "tmux %" \
    "sum %" KB/s writes/s sleeps/s bytes/fr
hz=$(getconf CLK_TCK)
for i in "${!names[@]}"; do
    read -r time0 cpu0 server0 sleeps0 bytes0 writes0 <"$tmp/before.$i"
    read -r time1 cpu1 server1 sleeps1 bytes1 writes1 <"$tmp/after.$i"
    frame_bytes=0
    [ -z "${models[$i]}" ] || frame_bytes=$(awk '{ print $3 + 4 }' "$tmp/model.$i")
    awk -v name="${names[$i]}" -v mode="$(cat "$tmp/mode.$i")" -v frame="$frame_bytes" \
        -v c=$((cpu1 - cpu0)) -v x=$((server1 - server0)) -v z=$((sleeps1 - sleeps0)) \
        -v b=$((bytes1 - bytes0)) -v w=$((writes1 - writes0)) -v t0="$time0" -v t1="$time1" \
        -v hz="$hz" \
        -v cost="$tmp/cost.$i" 'BEGIN {
            s = t1 - t0
            fps = frame > 0 ? b / s / frame : z / s
            printf "%-16s %6s %9.1f %8.1f %8.1f %8.1f %8.1f %8.0f %8.1f %9.0f\n", name, mode, fps,
                100 * c / hz / s, 100 * x / hz / s, 100 * (c + x) / hz / s, b / s / 1000, w / s,
                z / s, (fps > 0 ? b / s / fps : 0)
            printf "%.1f %.1f %.1f\n", 100 * c / hz / s, 100 * (c + x) / hz / s, b / s / 1000 >cost }'
done

echo "== tevrin-term by the model, the same ticks"
printf '%-16s %8s %14s %12s %14s\n' program frames "cells/frame" bytes/frame "bytes/cell"
for i in "${!names[@]}"; do
    if [ -n "${models[$i]}" ]; then
        read -r frames cells bytes per_cell <"$tmp/model.$i"
        printf '%-16s %8s %14s %12s %14s\n' "${names[$i]}" "$frames" "$cells" "$bytes" "$per_cell"
    fi
done

echo "== goals"
read -r own own_sum black_kb <"$tmp/cost.0"
read -r cmatrix _ _ <"$tmp/cost.2"
read -r _ neo_sum _ <"$tmp/cost.3"
read -r _ _ terminal_kb <"$tmp/cost.4"
read -r _ _ black_frame _ <"$tmp/model.0"
read -r _ _ terminal_frame _ <"$tmp/model.4"
awk -v a="$own" -v b="$cmatrix" -v c="$own_sum" -v d="$neo_sum" -v e="$terminal_kb" \
    -v f="$black_kb" -v g="$terminal_frame" -v h="$black_frame" 'BEGIN {
    printf "tevrin-term %.1f %% of a core, cmatrix %.1f %%: %s\n", a, b, a <= b ? "met" : "missed"
    printf "tevrin-term and its tmux %.1f %%, neo and its tmux %.1f %%: %s\n", c, d,
        c <= d ? "met" : "missed"
    printf "tevrin-term over the terminal'"'"'s background %.1f KB/s, over black %.1f KB/s;\n", e, f
    printf "  by the model, the same ticks, %d bytes a frame against %d: %s\n", g, h,
        g <= h ? "met" : "missed" }'

#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# tevrin-term beside cmatrix and neo (Debian's packages, run as they are),
# each in a tmux pane of 200 x 50 of its own tmux server, all at once: frames,
# the program's and its tmux server's processor time, bytes and writes a
# second; then what tevrin-term's frames carry, from its own grid.
# usage: bench/term.sh [seconds, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
seconds=${1:-20}
install_missing tmux strace cmatrix neo-cli
cmake -S . -B build >/dev/null
cmake --build build -j2 --target tevrin_term term_cells >/dev/null

export LC_ALL=C.UTF-8
hz=$(getconf CLK_TCK)
names=(tevrin-term tevrin-term-24bit cmatrix neo)
commands=("TERM=xterm-256color $PWD/build/tevrin-term"
    "TERM=xterm-256color COLORTERM=truecolor $PWD/build/tevrin-term"
    "TERM=xterm-256color cmatrix" "TERM=xterm-256color neo")
for i in "${!names[@]}"; do
    tmux -L "bench-$$-$i" -f /dev/null new-session -d -x 200 -y 50 -s m \
        "exec env ${commands[$i]}"
done
trap 'for i in "${!names[@]}"; do tmux -L "bench-$$-$i" kill-server 2>/dev/null || true; done' EXIT
sleep 3

# Processor ticks (user + system), bytes and write calls of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
io() { awk -v key="$2" '$1 == key ":" {print $2}' "/proc/$1/io"; }
declare -A program server start
for i in "${!names[@]}"; do
    program[$i]=$(tmux -L "bench-$$-$i" display -p -t m '#{pane_pid}')
    server[$i]=$(tmux -L "bench-$$-$i" display -p -t m '#{pid}')
done
sample() { # index -> program ticks, server ticks, bytes, writes
    echo "$(ticks "${program[$1]}") $(ticks "${server[$1]}") $(io "${program[$1]}" wchar) $(io "${program[$1]}" syscw)"
}
for i in "${!names[@]}"; do start[$i]=$(sample "$i"); done
sleep "$seconds"
declare -A end
for i in "${!names[@]}"; do end[$i]=$(sample "$i"); done

# Frames: bursts of writes with 4 ms or more between them, over 5 s under
# strace, apart from the run above.
frames() {
    timeout 5 strace -qq -f -tt -e trace=write -p "$1" -o "/tmp/bench-term-$$" 2>/dev/null || true
    awk '{split($2, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3];
          if (NR == 1 || s - last >= 0.004) n++; last = s} END {printf "%.1f", n / 5}' "/tmp/bench-term-$$"
    rm -f "/tmp/bench-term-$$"
}
printf "%-18s %9s %10s %10s %10s %9s %11s\n" program "frames/s" "CPU %" "tmux %" "KB/s" "writes/s" "bytes/frame"
for i in "${!names[@]}"; do
    read -r p0 s0 b0 w0 <<<"${start[$i]}"
    read -r p1 s1 b1 w1 <<<"${end[$i]}"
    f=$(frames "${program[$i]}")
    awk -v n="${names[$i]}" -v f="$f" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v b=$((b1 - b0)) \
        -v w=$((w1 - w0)) -v t="$seconds" -v hz="$hz" 'BEGIN {
        printf "%-18s %9.1f %10.2f %10.2f %10.1f %9.0f %11.0f\n", n, f, 100 * p / hz / t,
            100 * s / hz / t, b / t / 1000, w / t, (f > 0 ? b / t / f : 0)}'
done
echo
echo "tevrin-term's frames at 200 x 50, from its grid:"
build/bench/term_cells

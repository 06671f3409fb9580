# SPDX-License-Identifier: Zlib
# shellcheck shell=bash
# What the bench scripts share. Sourced, from the source's top folder.

# Configures the build folder `build` with the tests (the benchmarks come
# with them) and builds the targets named.
build_targets() {
    cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
    cmake --build build -j "$(nproc)" --target "$@" >/dev/null
}

# Starts an Xvfb of `size` (such as 1280x1024) with any further options of
# its own on a display of its own, as $server and $DISPLAY, and waits for it.
start_server() {
    local size=$1
    shift
    local display=:$((RANDOM % 400 + 300))
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp "$@" 2>/dev/null &
    server=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# Clock ticks of processor time the process has used, all its threads.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Nanoseconds on a processor and context switches (each a wake-up or a
# preemption) of all the process's threads.
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { print n }'; }
switches() {
    cat /proc/"$1"/task/*/status |
        awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }'
}

# Measures one program (the arguments after the first) for $seconds after
# $warmup, beside the X server whose process is $server: prints "<share of a core in %> <frames a second> <X server's share
# in %>", the frames counted only when the first argument is 1 (the probe's
# trace, a line a frame, in $trace). The server's time shows work handed to
# it rather than saved.
# shellcheck disable=SC2154 # $warmup, $seconds, $trace and $server are the caller's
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

# Measures the wallpaper $1 while a full-screen window covers it: its share
# of a core and its wake-ups a second over $covered_seconds after $warmup,
# beside the display server whose process is $2 and which is named $3 in the
# line printed; then runs the command after those to uncover it, and prints
# the wallpaper's share of a core once it draws again.
# shellcheck disable=SC2154 # $warmup and $covered_seconds are the caller's
measure_covered() {
    local pid=$1 display_server=$2 name=$3
    shift 3
    sleep "$warmup"
    local ns0 sw0 x0 ns1 sw1 x1
    ns0=$(run_ns "$pid") sw0=$(switches "$pid") x0=$(cpu_ticks "$display_server")
    sleep "$covered_seconds"
    ns1=$(run_ns "$pid") sw1=$(switches "$pid") x1=$(cpu_ticks "$display_server")
    awk -v n=$((ns1 - ns0)) -v w=$((sw1 - sw0)) -v x=$((x1 - x0)) -v s="$covered_seconds" \
        -v hz="$(getconf CLK_TCK)" -v name="$name" 'BEGIN {
            printf "wallpaper %.3f %% of a core, %.2f wake-ups a second; %s %.2f %%\n",
                100 * n / 1e9 / s, w / s, name, 100 * x / hz / s }'
    "$@"
    local ns2 ns3
    sleep 2
    ns2=$(run_ns "$pid")
    sleep 2
    ns3=$(run_ns "$pid")
    awk -v n=$((ns3 - ns2)) 'BEGIN { printf "uncovered again: %.1f %% of a core\n", 100 * n / 2e9 }'
}

#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# What the wallpaper costs on sway beside X11, in one run and taking turns:
# processor time of the whole process per second of rain, and of what shows
# it (sway, or the X server), with outputs of 1280x720. On X11 one Xvfb
# screen of that size; on sway a headless sway (pixman, run as nobody as it
# must be) with one output and then with two, the figure per output beside
# it. Then one output that a full-screen window covers: the wallpaper's
# share of a core and its wake-ups a second over $covered_seconds. The shares
# are of one core, in %.
# usage: bench/wallpaper-sway.sh [seconds measured per turn, default 10] [turns, default 3]
#                                [seconds covered, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
turns=${2:-3}
covered_seconds=${3:-30}
warmup=3

. bench/common.sh
build_targets tevrin_wallpaper
wallpaper=$PWD/build/tevrin-wallpaper
work=$(mktemp -d)
chmod 755 "$work"
trace=/dev/null
server= started=
trap 'for p in $started; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# A headless sway with $1 outputs of 1280x720 side by side, in a runtime
# folder of nobody's own: its pid in $sway, its folder in $runtime.
start_sway() {
    runtime=$work/run-$1
    mkdir -p "$runtime"
    chown 65534:65534 "$runtime"
    chmod 700 "$runtime"
    local config=$work/sway-$1.conf
    for i in $(seq "$1"); do
        echo "output HEADLESS-$i mode 1280x720 position $(((i - 1) * 1280)) 0"
    done >"$config"
    chmod 644 "$config"
    env -u WAYLAND_DISPLAY -u DISPLAY WLR_BACKENDS=headless WLR_RENDERER=pixman \
        WLR_HEADLESS_OUTPUTS="$1" WLR_LIBINPUT_NO_DEVICES=1 XDG_RUNTIME_DIR="$runtime" \
        HOME="$runtime" setpriv --reuid=65534 --regid=65534 --clear-groups \
        sway -c "$config" >/dev/null 2>&1 &
    sway=$!
    started="$started $sway"
    for _ in $(seq 100); do
        [ -S "$runtime/wayland-1" ] && break
        sleep 0.1
    done
}

start_server 1280x720
xvfb=$server display=$DISPLAY
started="$started $xvfb"
unset DISPLAY
start_sway 1
one_sway=$sway one_runtime=$runtime
start_sway 2
two_sway=$sway two_runtime=$runtime
mkdir -p "$work/x11"
chmod 700 "$work/x11"

echo "== 1280x720 outputs, ${seconds} s a turn after ${warmup} s, ${turns} turns (% of a core)"
printf '%-5s %9s %6s %10s %6s %11s %6s %11s %6s\n' turn X11 Xvfb "1 output" sway "2 outputs" sway \
    "per output" ratio
for turn in $(seq "$turns"); do
    server=$xvfb
    read -r x11 _ xvfb_cpu < <(measure 0 env -u WAYLAND_DISPLAY DISPLAY="$display" \
        XDG_RUNTIME_DIR="$work/x11" "$wallpaper")
    server=$one_sway
    read -r one _ one_cpu < <(measure 0 env XDG_RUNTIME_DIR="$one_runtime" \
        WAYLAND_DISPLAY=wayland-1 "$wallpaper")
    server=$two_sway
    read -r two _ two_cpu < <(measure 0 env XDG_RUNTIME_DIR="$two_runtime" \
        WAYLAND_DISPLAY=wayland-1 "$wallpaper")
    per=$(awk -v t="$two" 'BEGIN { printf "%.1f", t / 2 }')
    ratio=$(awk -v p="$per" -v x="$x11" 'BEGIN { printf "%.2f", (x > 0 ? p / x : 0) }')
    printf '%-5s %9s %6s %10s %6s %11s %6s %11s %6s\n' "$turn" "$x11" "$xvfb_cpu" "$one" \
        "$one_cpu" "$two" "$two_cpu" "$per" "$ratio"
done

echo "== one 1280x720 output of sway under a full-screen window, ${covered_seconds} s"
session=(env XDG_RUNTIME_DIR="$one_runtime" WAYLAND_DISPLAY=wayland-1
    SWAYSOCK="$(ls "$one_runtime"/sway-ipc.*.sock)")
"${session[@]}" "$wallpaper" &
pid=$!
started="$started $pid"
"${session[@]}" weston-flower >/dev/null 2>&1 &
window=$!
started="$started $window"
for _ in $(seq 50); do
    "${session[@]}" swaymsg -q "[pid=$window] fullscreen enable" 2>/dev/null && break
    sleep 0.1
done
measure_covered "$pid" "$one_sway" sway "${session[@]}" swaymsg -q "[pid=$window] fullscreen disable"

#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# What the wallpaper costs on X11: processor time of the process and of its X
# server per second of rain on an Xvfb, taking turns in the same run with
# xscreensaver's glmatrix hack (package xscreensaver-gl) on the root window of
# one monitor's size when it is installed: one 1280x1024 monitor; two of
# them side by side (xrandr --setmonitor), beside twice one glmatrix; and
# 3840x2160 with the X resources saying the desktop is scaled twice
# (Xft.dpi 192: 32-point glyphs). Then, under openbox, one 1280x1024 monitor
# that a full-screen window covers: the wallpaper's share of a core and its
# wake-ups a second over $covered_seconds.
# usage: bench/wallpaper.sh [seconds measured per turn, default 10] [turns, default 3]
#                           [seconds covered, default 30]
#   WALLPAPER_ARGS  settings for the wallpaper, such as "--glow 100"
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
turns=${2:-3}
covered_seconds=${3:-30}
warmup=3
glmatrix=/usr/libexec/xscreensaver/glmatrix
read -ra settings <<<"${WALLPAPER_ARGS:-}"

. bench/common.sh
build_targets tevrin_wallpaper
runtime=$(mktemp -d)
trace=/dev/null
server='' others=''
cleanup() {
    rm -rf "$runtime"
    for pid in $others $server; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
wallpaper=(env XDG_RUNTIME_DIR="$runtime" build/tevrin-wallpaper "${settings[@]}")

# case: name, screen, monitors (xrandr --setmonitor lines, ; between), Xft.dpi,
# how many glmatrix a side stands for
cases=(
    "one 1280x1024 monitor|1280x1024||96|1"
    "two 1280x1024 monitors|2560x1024|L 1280/338x1024/270+0+0 screen;R 1280/338x1024/270+1280+0 none|96|2"
    "3840x2160, Xft.dpi 192: 32-point glyphs|3840x2160||192|1"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name size monitors dpi glmatrices <<<"$row"
    if [ "$glmatrices" -gt 1 ]; then
        glsize=1280x1024
    else
        glsize=$size
    fi
    echo "== $name${WALLPAPER_ARGS:+, $WALLPAPER_ARGS}, ${seconds} s a turn after ${warmup} s, ${turns} turns" \
        "(glmatrix at $glsize, counted $glmatrices times)"
    printf '%-5s %15s %12s %14s %12s %6s\n' turn "wallpaper %core" "its X %core" \
        "glmatrix %core" "its X %core" ratio
    for turn in $(seq "$turns"); do
        start_server "$size" -noreset
        IFS=';' read -ra lines <<<"$monitors"
        for line in "${lines[@]}"; do
            # shellcheck disable=SC2086 # the words of one --setmonitor
            [ -z "$line" ] || xrandr --setmonitor $line >/dev/null
        done
        echo "Xft.dpi: $dpi" | xrdb -merge
        read -r cpu _ xcpu < <(measure 0 "${wallpaper[@]}")
        kill "$server"
        wait "$server" 2>/dev/null || true
        other=- other_x=- ratio=-
        if [ -x "$glmatrix" ]; then
            start_server "$glsize"
            read -r other _ other_x < <(measure 0 "$glmatrix" -root)
            kill "$server"
            wait "$server" 2>/dev/null || true
            read -r other other_x ratio < <(awk -v a="$cpu" -v ax="$xcpu" -v b="$other" \
                -v bx="$other_x" -v n="$glmatrices" 'BEGIN {
                    printf "%.1f %.1f %.2f\n", n * b, n * bx, (b > 0 ? (a + ax) / (n * (b + bx)) : 0) }')
        fi
        server=
        printf '%-5s %15s %12s %14s %12s %6s\n' "$turn" "$cpu" "$xcpu" "$other" "$other_x" "$ratio"
    done
done

echo "== one 1280x1024 monitor under a full-screen window, ${covered_seconds} s"
start_server 1280x1024
openbox --sm-disable >/dev/null 2>&1 &
others=$!
for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
"${wallpaper[@]}" &
pid=$!
xmessage -title cover "A full-screen window" &
others="$others $!"
for _ in $(seq 50); do wmctrl -r cover -b add,fullscreen 2>/dev/null && break; sleep 0.1; done
measure_covered "$pid" "$server" "its X server" wmctrl -r cover -b remove,fullscreen
kill "$pid"
wait "$pid" 2>/dev/null || true

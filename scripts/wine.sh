# SPDX-License-Identifier: Zlib
# Wine on a private Xvfb, for scripts/windows-test and scripts/windows-bench.
# Sourced. start_wine exports DISPLAY and WINEPREFIX; the prefix is made by
# the first run (slow) and kept for the next ones. stop_wine ends Wine's
# server and the Xvfb.

start_wine() { # display, prefix (a directory name in ~/.cache)
    export WINEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/$2
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=$1
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp &
    xvfb=$!
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.2
    done
    xdpyinfo >/dev/null 2>&1 || {
        echo "$(basename "$0"): no X server on $DISPLAY" >&2
        return 1
    }
    timeout 300 wineboot -i
    timeout 120 wineserver -w
}

xvfb=
stop_wine() {
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    return 0
}

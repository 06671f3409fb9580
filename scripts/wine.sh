# SPDX-License-Identifier: Zlib
# Wine on a private Xvfb, for scripts/windows-test, windows-saver-test and
# windows-bench. Sourced. start_wine exports DISPLAY and WINEPREFIX; the
# prefix is made by the first run (slow) and kept for the next ones. stop_wine
# ends Wine's server and the Xvfb. check prints a test's verdict and counts
# the failures.

failures=0
check() { # description, condition...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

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

# Xvfb has no window manager: tells Wine not to wait for one. Otherwise hiding
# a window Wine would have had managed (a full-screen one, say) waits two
# seconds for a manager to withdraw it, and a process ending takes that long.
without_window_manager() {
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
    timeout 120 wineserver -w
}

xvfb=
stop_wine() {
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    xvfb=
    return 0
}

# SPDX-License-Identifier: Zlib
# Wine on a private Xvfb, for scripts/windows-test, windows-saver-test and
# windows-bench. Sourced. start_wine exports DISPLAY and WINEPREFIX; the
# prefix is made by the first run (slow) and kept for the next ones. stop_wine
# ends Wine's server and the Xvfb. check prints a test's verdict and counts
# the failures.

# A step that fails outside check ends the script: say which, as the end of
# a long log is read first. Functions say it too; a command substitution
# leaves it to its caller.
failed_step() { # status, line, command
    [ "$BASH_SUBSHELL" -gt 0 ] ||
        echo "$(basename "$0"): line $2: \"$3\" failed with status $1" >&2
}
set -E
trap 'failed_step $? $LINENO "$BASH_COMMAND"' ERR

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

# With monitors (WxH+X+Y each, the first the primary), the screen is their
# union and Wine is told to read them as Xinerama heads: it reads only RandR
# outputs otherwise, and Xvfb has one. -noreset keeps them when the last
# client leaves.
start_wine() { # display, prefix (a directory name in ~/.cache), monitors...
    export WINEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/$2
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=$1
    shift 2
    if [ $# -gt 0 ]; then
        Xvfb "$DISPLAY" -screen 0 "$(monitors_union "$@")x24" -nolisten tcp -noreset &
    else
        Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp &
    fi
    xvfb=$!
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.2
    done
    xdpyinfo >/dev/null 2>&1 || {
        echo "$(basename "$0"): no X server on $DISPLAY" >&2
        return 1
    }
    if [ $# -gt 0 ]; then
        local i=0 monitor
        for monitor in "$@"; do
            # Any physical size: a millimetre a pixel.
            xrandr --setmonitor "M$i" "$(sed -E 's|^([0-9]+)x([0-9]+)|\1/\1x\2/\2|' <<<"$monitor")" \
                "$([ $i = 0 ] && echo screen || echo none)" >/dev/null
            i=$((i + 1))
        done
    fi
    timeout 300 wineboot -i
    timeout 120 wineserver -w
    local xinerama=Y
    [ $# -gt 0 ] && xinerama=N
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d $xinerama /f >/dev/null
    timeout 120 wineserver -w
}

# The smallest screen that holds every monitor, as WxH.
monitors_union() { # monitors (WxH+X+Y)...
    tr 'x+' '  ' <<<"$*" | xargs -n 4 | awk '
        { if ($1 + $3 > w) w = $1 + $3; if ($2 + $4 > h) h = $2 + $4 }
        END { print w "x" h }'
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

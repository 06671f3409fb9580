# SPDX-License-Identifier: Zlib
# Shell helpers for the scripts that run the real program under a private X
# server: start the server, start the program, ask it to close. Sourced.
#
# TEVRIN_DISPLAY=:N picks the display; otherwise Xvfb picks a free one.

XVFB_PID=
PROGRAM_PID=
PROGRAM_ERR=

# Starts Xvfb and exports DISPLAY. Returns non-zero if it gave no display.
start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    if [ -n "${TEVRIN_DISPLAY:-}" ]; then
        Xvfb "$TEVRIN_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
        XVFB_PID=$!
        export DISPLAY=$TEVRIN_DISPLAY
        rm -f "$fifo"
        local i
        for i in $(seq 100); do
            xdpyinfo >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        echo "Xvfb did not come up on $TEVRIN_DISPLAY" >&2
        return 1
    fi
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
    XVFB_PID=$!
    local number
    read -r -t 15 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || { echo "Xvfb gave no display number" >&2; return 1; }
    export DISPLAY=:$number
}

# Starts the program ("$@", e.g. a valgrind command line ending in it) in the
# background with the silent audio driver; its standard error goes to a file.
start_program() {
    PROGRAM_ERR=$(mktemp)
    SDL_AUDIODRIVER=dummy "$@" 2>"$PROGRAM_ERR" &
    PROGRAM_PID=$!
}

# Whether the program ended because Xvfb turned its connection away, as it
# now and then does to a client that connects just as another does.
turned_away() {
    grep -q 'No available video device' "$PROGRAM_ERR"
}

# Sends the close request SDL turns into a quit event and waits at most $1
# seconds. Prints how it ended; returns 0 for exit 0 with nothing on stderr.
close_program() {
    local limit=$1 i code
    kill -TERM "$PROGRAM_PID" 2>/dev/null || true
    for i in $(seq $((limit * 10))); do
        kill -0 "$PROGRAM_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$PROGRAM_PID" 2>/dev/null; then
        echo "still running $limit s after the close request" >&2
        kill -KILL "$PROGRAM_PID"
        wait "$PROGRAM_PID" 2>/dev/null || true
        PROGRAM_PID=
        return 1
    fi
    code=0
    wait "$PROGRAM_PID" || code=$?
    PROGRAM_PID=
    echo "exit status $code"
    if [ -s "$PROGRAM_ERR" ]; then
        echo "standard error:" >&2
        cat "$PROGRAM_ERR" >&2
        return 1
    fi
    [ "$code" -eq 0 ]
}

# Ends whatever is left; install with `trap stop_session EXIT`.
stop_session() {
    [ -n "$PROGRAM_PID" ] && kill -KILL "$PROGRAM_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    [ -n "$PROGRAM_ERR" ] && rm -f "$PROGRAM_ERR"
    return 0
}

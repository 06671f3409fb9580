# SPDX-License-Identifier: Zlib
# Runs the stages of a long script and says at the end how long each took, how
# busy it kept the machine's processors (what room was left to run something
# beside it) and, on a failure, which stage failed. Sourced, under set -e.
#   stage NAME COMMAND...       runs COMMAND now and waits for it
#   stage_begin NAME            the lines up to stage_end are stage NAME, for a
#   stage_end                   command best written out as a person types it
#   stage_start NAME PROGRAM... starts PROGRAM beside the stages that follow,
#                               its output in build-stages/NAME.log
#   stage_wait NAME             waits for a started stage and shows its log
# A failed stage ends the script; a started one is stopped when the script ends
# before it does.

stage_names=() stage_times=() stage_busy=() stage_failed= stage_current= stage_current_began=
declare -A stage_pids=() stage_began=() stage_began_cpu=()
stage_logs=$PWD/build-stages

# Seconds since the epoch with a tenth.
stage_now() { date +%s.%N | cut -c1-12; }

# The machine's processor time so far, busy and in all, in clock ticks.
stage_cpu() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }
# The share of the processors' time that was busy since stage_cpu said `$1`.
stage_busy_since() { # busy, all
    echo "$1 $2 $(stage_cpu)" | awk '{ printf "%.0f%%", ($4 > $2 ? 100 * ($3 - $1) / ($4 - $2) : 0) }'
}

stage_done() { # name, start, processor time at the start
    stage_names+=("$1")
    stage_times+=("$(awk -v a="$2" -v b="$(stage_now)" 'BEGIN { printf "%.0f", b - a }')")
    stage_busy+=("$(stage_busy_since $3)")
}

stage_begin() { # name
    stage_current=$1
    echo "==== $1 (at $(date -u +%T))"
    stage_current_began=$(stage_now)
    stage_current_cpu=$(stage_cpu)
}

stage_end() {
    stage_done "$stage_current" "$stage_current_began" "$stage_current_cpu"
    stage_current=
}

stage() { # name, command...
    stage_begin "$1"
    shift
    echo "$*"
    "$@"
    stage_end
}

stage_start() { # name, command...
    local name=$1
    shift
    mkdir -p "$stage_logs"
    echo "==== $name (beside what follows, log in $stage_logs/$name.log): $* (at $(date -u +%T))"
    stage_began[$name]=$(stage_now)
    stage_began_cpu[$name]=$(stage_cpu)
    # In a process group of its own, so that stopping it stops all it started.
    setsid "$@" </dev/null >"$stage_logs/$name.log" 2>&1 &
    stage_pids[$name]=$!
}

stage_wait() { # name
    local name=$1 status=0
    echo "==== $name: waiting for it (at $(date -u +%T))"
    wait "${stage_pids[$name]}" || status=$?
    unset "stage_pids[$name]"
    stage_done "$name (beside)" "${stage_began[$name]}" "${stage_began_cpu[$name]}"
    cat "$stage_logs/$name.log"
    if [ "$status" -ne 0 ]; then
        stage_failed=$name
        exit "$status"
    fi
}

stage_report() {
    local status=$? i pid total
    if [ -n "$stage_current" ]; then
        stage_failed=$stage_current
        stage_end
    fi
    for pid in "${stage_pids[@]}"; do
        kill -- "-$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    echo "==== stage times (wall clock, s; processors busy)"
    for i in "${!stage_names[@]}"; do
        printf '%8s %5s  %s\n' "${stage_times[$i]}" "${stage_busy[$i]}" "${stage_names[$i]}"
    done
    total=$(awk -v a="$stage_start_time" -v b="$(stage_now)" 'BEGIN { printf "%.0f", b - a }')
    printf '%8s %5s  %s\n' "$total" "$(stage_busy_since $stage_start_cpu)" "in all"
    if [ -n "$stage_failed" ]; then
        echo "==== FAILED in stage $stage_failed"
    elif [ "$status" -ne 0 ]; then
        echo "==== FAILED outside a stage (status $status)"
    fi
    return "$status"
}
stage_start_time=$(stage_now)
stage_start_cpu=$(stage_cpu)
trap stage_report EXIT

#!/usr/bin/env bash
# Starts the real vantrel under Xvfb, fetches a page from a hostile server (one byte a second; a
# gzip bomb, decoded as it arrives), clicks the exit button while the page arrives and reports how
# long the process took to end; then starts vantrel once more, which must show its window (a
# process still ending would hold the single-instance guard, and the new one would leave at once).
# Fails only when it took longer than a hang would (10 s); the figures themselves are for reading.
# Usage: exit-during-fetch.sh PATH_TO_VANTREL PATH_TO_VANTREL_HOSTILE_SERVER
set -euo pipefail
vantrel=$1
server=$2
source "$(dirname "${BASH_SOURCE[0]}")/window-test-common.sh"
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    exec 3>&- || true
    [ -n "${server_pid:-}" ] && wait "$server_pid" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

# Starts the hostile server in `mode`; sets url and server_pid.
start_server() {
    rm -f "$runtime/server-in" "$runtime/server.log"
    mkfifo "$runtime/server-in"
    "$server" "$1" <"$runtime/server-in" >"$runtime/server.log" &
    server_pid=$!
    exec 3>"$runtime/server-in"  # the server runs until this closes
    url=
    for _ in $(seq 1 100); do
        url=$(head -n 1 "$runtime/server.log")
        [ -n "$url" ] && break
        sleep 0.1
    done
    [ -n "$url" ] || { echo "the $1 server did not start" >&2; exit 1; }
}

stop_server() {
    exec 3>&-
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}

# Without a window manager the keys go to the window under the pointer. Window coordinates:
# the address field around 200,53, the fetch button (Button1) around 501,53. A window that
# has only just appeared may miss the first clicks on a busy machine: up to three tries.
start_fetch() {
    local window=$1 started=
    for _ in 1 2 3; do
        sleep 0.5
        xdotool mousemove --window "$window" 200 53 click 1
        sleep 0.3
        xdotool key ctrl+a
        xdotool type --delay 5 "$url"
        xdotool mousemove --window "$window" 501 53 click 1
        for _ in $(seq 1 50); do
            grep -q '^request: ' "$runtime/server.log" && started=yes && break
            sleep 0.1
        done
        [ -n "$started" ] && return 0
    done
    echo "the fetch did not start" >&2
    exit 1
}

for mode in drip gzip-bomb; do
    start_server "$mode"
    "$vantrel" &
    app=$!
    window=$(wait_for_window)
    start_fetch "$window"
    sleep 1

    # The exit button (Button4) lies at 336,416 in the window, 75 by 25.
    start=$(date +%s%N)
    xdotool mousemove --window "$window" 373 428 click 1
    wait "$app"
    took_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    app=
    echo "exit clicked during the $mode download: the process ended after ${took_ms} ms"
    [ "$took_ms" -lt 10000 ] || { echo "exit took ${took_ms} ms" >&2; exit 1; }
    stop_server

    # The next start shows its window.
    "$vantrel" &
    app=$!
    window=$(wait_for_window)
    xdotool mousemove --window "$window" 373 428 click 1
    wait "$app"
    app=
done

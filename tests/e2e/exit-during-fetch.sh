#!/usr/bin/env bash
# Starts the real vantrel under Xvfb, fetches a page from a server that sends one byte a second,
# clicks the exit button while the page arrives and reports how long the process took to end.
# Fails only when it took longer than a hang would (10 s); the figure itself is for reading.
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

mkfifo "$runtime/server-in"
"$server" drip <"$runtime/server-in" >"$runtime/server.log" &
server_pid=$!
exec 3>"$runtime/server-in"  # the server runs until this closes
for _ in $(seq 1 100); do
    url=$(head -n 1 "$runtime/server.log")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || { echo "the drip server did not start" >&2; exit 1; }

"$vantrel" &
app=$!
window=$(wait_for_window)

# Without a window manager the keys go to the window under the pointer. Window coordinates:
# the address field around 200,53, the fetch button (Button1) around 501,53. A window that
# has only just appeared may miss the first clicks on a busy machine: up to three tries.
started=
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
    [ -n "$started" ] && break
done
[ -n "$started" ] || { echo "the fetch did not start" >&2; exit 1; }
sleep 1

# The exit button (Button4) lies at 336,416 in the window, 75 by 25.
start=$(date +%s%N)
xdotool mousemove --window "$window" 373 428 click 1
wait "$app"
took_ms=$(( ($(date +%s%N) - start) / 1000000 ))
app=
echo "exit clicked during a one-byte-a-second download: the process ended after ${took_ms} ms"
[ "$took_ms" -lt 10000 ] || { echo "exit took ${took_ms} ms" >&2; exit 1; }

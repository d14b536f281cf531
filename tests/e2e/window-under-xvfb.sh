#!/usr/bin/env bash
# Starts the real vantrel under Xvfb: its window appears with the right title; a second start
# exits 0 at once while the first runs on; once the first has ended a new start succeeds; without
# a usable runtime folder the lock moves to a fallback folder; where no lock can be taken the
# window starts all the same and says why on stderr.
# Usage: window-under-xvfb.sh PATH_TO_VANTREL
set -euo pipefail
vantrel=$1
source "$(dirname "${BASH_SOURCE[0]}")/window-test-common.sh"
cleanup() {
    [ -n "${first:-}" ] && kill "$first" 2>/dev/null || true
    [ -n "${third:-}" ] && kill "$third" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

"$vantrel" &
first=$!
window=$(wait_for_window)
title=$(xdotool getwindowname "$window")
[ "$title" = "Vantrel1.01.2010.10.16" ] || { echo "title is '$title'" >&2; exit 1; }
echo "first start: window '$title'"

start=$(date +%s%N)
"$vantrel"
status=$?
took_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$status" -eq 0 ] || { echo "second start exited $status" >&2; exit 1; }
[ "$took_ms" -lt 5000 ] || { echo "second start took ${took_ms} ms" >&2; exit 1; }
kill -0 "$first" || { echo "the first instance ended" >&2; exit 1; }
echo "second start: exited 0 after ${took_ms} ms, first still running"

kill -9 "$first"
wait "$first" 2>/dev/null || true
first=
"$vantrel" &
third=$!
wait_for_window >/dev/null
echo "start after the first ended abnormally: window shown"

kill "$third"
wait "$third" 2>/dev/null || true
third=
# The fallback folders live in this run's folder too: a home, and a file where the runtime and
# the temporary folders must be.
mkdir "$runtime/home"
echo "a file" >"$runtime/file"
export TMPDIR=$runtime/file
unset XDG_CACHE_HOME
XDG_RUNTIME_DIR=$runtime/file HOME=$runtime/home "$vantrel" 2>"$runtime/stderr" &
third=$!
wait_for_window >/dev/null || { echo "its standard error: $(cat "$runtime/stderr")" >&2; exit 1; }
XDG_RUNTIME_DIR=$runtime/file HOME=$runtime/home "$vantrel" ||
    { echo "second start without a usable runtime folder exited $?" >&2; exit 1; }
[ -f "$runtime/home/.cache/vantrel/title" ] || { echo "no lock in the cache folder" >&2; exit 1; }
echo "start without a usable runtime folder: the lock in the cache folder, a second start exits 0"

kill "$third"
wait "$third" 2>/dev/null || true
third=
XDG_RUNTIME_DIR=$runtime/file HOME=$runtime/file "$vantrel" 2>"$runtime/stderr" &
third=$!
wait_for_window >/dev/null || { echo "its standard error: $(cat "$runtime/stderr")" >&2; exit 1; }
grep -q 'starting without the single-instance guard: cannot open' "$runtime/stderr" ||
    { echo "no reason on stderr: $(cat "$runtime/stderr")" >&2; exit 1; }
echo "start without a usable lock folder: window shown, the reason on stderr"

#!/usr/bin/env bash
# Under a window manager, which frames the window only after it is shown, vantrel's frame ends
# up centred on the screen. Run inside an X server: xvfb-run -s '-screen 0 1024x768x24' ...
# Usage: window-placed-under-wm.sh PATH_TO_VANTREL; exits 77 (skipped) without openbox.
set -euo pipefail
vantrel=$1
command -v openbox >/dev/null || { echo "openbox is not installed: skipped"; exit 77; }
source "$(dirname "${BASH_SOURCE[0]}")/window-test-common.sh"
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

"$vantrel" &
app=$!
id=$(wait_for_window)

# The frame is known once the window manager has set its extents.
extents=
for _ in $(seq 1 100); do
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    [ -n "$extents" ] && break
    sleep 0.1
done
[ -n "$extents" ] || { echo "the window manager set no frame extents" >&2; exit 1; }
IFS=', ' read -r left right top bottom <<<"$extents"
root=$(xwininfo -root)
screen_w=$(sed -n 's/.*Width: *//p' <<<"$root")
screen_h=$(sed -n 's/.*Height: *//p' <<<"$root")

# The window moves itself once it learns its frame; on a busy machine that can take a while, so
# the position is read until it is centred or 10 s have passed.
for _ in $(seq 1 100); do
    info=$(xwininfo -id "$id")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/.*Width: *//p' <<<"$info")
    height=$(sed -n 's/.*Height: *//p' <<<"$info")
    outer_w=$((width + left + right))
    outer_h=$((height + top + bottom))
    want_x=$(((screen_w - outer_w) / 2))
    want_y=$(((screen_h - outer_h) / 2))
    got_x=$((x - left))
    got_y=$((y - top))
    [ "$got_x" -eq "$want_x" ] && [ "$got_y" -eq "$want_y" ] && break
    sleep 0.1
done
echo "frame ${outer_w}x${outer_h} (extents $extents) at $got_x,$got_y; centred: $want_x,$want_y"
[ "$got_x" -eq "$want_x" ] && [ "$got_y" -eq "$want_y" ] || { echo "not centred" >&2; exit 1; }

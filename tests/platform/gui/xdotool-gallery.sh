#!/usr/bin/env bash
# The desktop window driven from outside: under Xvfb, xdotool clicks and keys
# reach the controls of the control gallery at their screen positions (the
# window shows the emulated screen one pixel for one pixel). Skips (exit 77)
# when Xvfb or xdotool is missing.
#
# usage: xdotool-gallery.sh path/to/kelbra-gui-demo
set -euo pipefail
demo=$1
script_name=xdotool-gallery
. "$(dirname "$0")/../../support/xvfb-display.sh"

report="$work/report"
KELBRA_BACKEND=sdl "$demo" --screen 480x640@192 --gallery-report "$report" &
app_pid=$!
for _ in $(seq 400); do
  [ -s "$report.layout" ] && break
  sleep 0.05
done
[ -s "$report.layout" ] || { echo "xdotool-gallery: the gallery did not open"; exit 1; }

window=$(xdotool search --sync --name '^Kelbra$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"
origin_x=$X
origin_y=$Y

# Waits until the gallery's fields, as the demo reports them whenever its
# interface idles, hold a line.
await() {
  for _ in $(seq 400); do
    grep -qx "$1" "$report.state" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "xdotool-gallery: gave up waiting for $1"; cat "$report.state" || true
  exit 1
}

# Clicks at the centre of a control, from the layout the demo wrote.
click() {
  read -r _ left top right bottom < <(grep "^$1 " "$report.layout")
  xdotool mousemove --sync $((origin_x + (left + right) / 2)) $((origin_y + (top + bottom) / 2)) click 1
}

name=1101 mask=1104 type=1112
await "masked=1"
click $mask                       # untick "掩盖密码"
await "masked=0"
await "focus=$mask"
click $name
await "focus=$name"
xdotool key ctrl+a
xdotool type --delay 20 "xdo"
await "name=xdo"
click $type                       # opens the type list
await "dropped=1"
await "focus=$type"
xdotool key Down Down Return      # the third type
await "dropped=0"
await "type=2"
xdotool key F1                    # the left soft key: cancel
for _ in $(seq 400); do
  [ -s "$report" ] && break
  sleep 0.05
done
wait "$app_pid" || true
app_pid=

cat "$report"
grep -qx "name=xdo" "$report"
grep -qx "masked=0" "$report"
grep -qx "type=2" "$report"
grep -qx "answer=2" "$report"
echo "xdotool-gallery: passed"

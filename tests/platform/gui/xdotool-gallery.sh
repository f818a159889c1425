#!/usr/bin/env bash
# The desktop window driven from outside: under Xvfb, xdotool clicks and keys
# reach the controls of the control gallery at their screen positions (the
# window shows the emulated screen one pixel for one pixel). Skips (exit 77)
# when Xvfb or xdotool is missing.
#
# usage: xdotool-gallery.sh path/to/kelbra-gui-demo
set -euo pipefail
demo=$1
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "xdotool-gallery: $tool is not installed; skipped"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it on a pipe.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 800x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "xdotool-gallery: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

report="$work/report"
KELBRA_BACKEND=sdl "$demo" --screen 480x640@192 --gallery-report "$report" &
demo_pid=$!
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
wait "$demo_pid" || true
demo_pid=

cat "$report"
grep -qx "name=xdo" "$report"
grep -qx "masked=0" "$report"
grep -qx "type=2" "$report"
grep -qx "answer=2" "$report"
echo "xdotool-gallery: passed"

#!/usr/bin/env bash
# The desktop window destroyed from outside (`xdotool windowclose` under
# Xvfb): the program ends as closing the window ends it, with exit code 0,
# no X error and its settings stored. Skips (exit 77) when Xvfb or xdotool
# is missing.
#
# usage: xdotool-windowclose.sh path/to/kelbra
set -euo pipefail
program=$1
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "xdotool-windowclose: $tool is not installed; skipped"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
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
[ -s "$work/display" ] || { echo "xdotool-windowclose: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# Settings, the instance channel and the temporary files in the test's folder.
mkdir -p "$work/config" "$work/run" "$work/home"
export HOME="$work/home" KELBRA_CONFIG_DIR="$work/config" KELBRA_RUNTIME_DIR="$work/run" TMPDIR="$work"
KELBRA_BACKEND=sdl "$program" >"$work/output" 2>&1 &
program_pid=$!

window=$(xdotool search --sync --name '^Kelbra$' | head -n1)
xdotool windowclose "$window"
for _ in $(seq 1200); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$program_pid" 2>/dev/null; then
  cat "$work/output"
  echo "xdotool-windowclose: the program did not end"
  exit 1
fi
status=0
wait "$program_pid" || status=$?
program_pid=

cat "$work/output"
if [ "$status" -ne 0 ]; then
  echo "xdotool-windowclose: the program ended with $status"
  exit 1
fi
if grep -q "X Error" "$work/output"; then
  echo "xdotool-windowclose: an X error was reported"
  exit 1
fi
grep -q "dwSelectedTab" "$work/config/registry.reg" || { echo "xdotool-windowclose: the settings were not stored"; exit 1; }
echo "xdotool-windowclose: passed"

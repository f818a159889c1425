#!/usr/bin/env bash
# The desktop window destroyed from outside (`xdotool windowclose` under
# Xvfb): the program ends as closing the window ends it, with exit code 0,
# no X error and its settings stored. Skips (exit 77) when Xvfb or xdotool
# is missing.
#
# usage: xdotool-windowclose.sh path/to/kelbra
set -euo pipefail
program=$1
script_name=xdotool-windowclose
. "$(dirname "$0")/../support/xvfb-display.sh"

# Settings, the instance channel and the temporary files in the test's folder.
mkdir -p "$work/config" "$work/run" "$work/home"
export HOME="$work/home" KELBRA_CONFIG_DIR="$work/config" KELBRA_RUNTIME_DIR="$work/run" TMPDIR="$work"
KELBRA_BACKEND=sdl "$program" >"$work/output" 2>&1 &
app_pid=$!

window=$(xdotool search --sync --name '^Kelbra$' | head -n1)
xdotool windowclose "$window"
for _ in $(seq 1200); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$app_pid" 2>/dev/null; then
  cat "$work/output"
  echo "xdotool-windowclose: the program did not end"
  exit 1
fi
status=0
wait "$app_pid" || status=$?
app_pid=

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

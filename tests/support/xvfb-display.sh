# Sourced by the test scripts that drive a desktop window under Xvfb with
# xdotool. Skips the script (exit 77) when Xvfb or xdotool is missing; gives
# it a folder of its own ($work) and a display of its own (DISPLAY); at exit
# ends the program the script keeps in $app_pid and Xvfb, and removes $work.
# The script sets $script_name (its name in messages) before sourcing this.
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$script_name: $tool is not installed; skipped"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and tells it on a pipe.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 800x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "$script_name: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

#!/bin/bash
# Folder pane benchmark, run by hand: builds PanelBench and the archive
# folder plug-in in release mode, makes a folder of 10 000 files and a zip of
# 100 000 entries, and prints side by side: listing the folder against GNU
# ls -l (which also reads every file's details), and walking into the zip
# against unzip -l listing it, with peak memory. Ratios are ours / theirs
# (below 1: we are faster).
#
#   bench/panel/run-bench.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/build/release

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target PanelBench KelbraServer Zip >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work
mkdir "$work/many"
python3 - "$work" <<'PY'
import os, sys, zipfile
work = sys.argv[1]
for i in range(10000):
    with open(os.path.join(work, "many", "file%05d.txt" % i), "wb") as f:
        f.write(b"x" * (i % 100))
with zipfile.ZipFile(os.path.join(work, "big.zip"), "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        z.writestr("dir%03d/entry%06d.txt" % (i % 500, i), b"")
PY

# best NAME RUNS COMMAND...: the best wall time in ms of RUNS runs.
best() {
    local runs=$1
    shift
    python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs = int(sys.argv[1])
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
print(f"{min(times):.1f}")
PY
}

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

listing=$("$build/bin/PanelBench" list "$work/many" 20)
ours_list=$(echo "$listing" | sed -E 's/.*median ([0-9.]+) ms.*/\1/')
ls_list=$(best 20 ls -l "$work/many")
echo "10 000 files: ours $listing; ls -l best $ls_list ms; ratio $(ratio "$ours_list" "$ls_list")"

/usr/bin/time -f "%M" -o "$work/peak" "$build/bin/PanelBench" walk "$work/big.zip" >"$work/walk"
walk=$(cat "$work/walk")
ours_walk=$(echo "$walk" | sed -E 's/.* ([0-9.]+) ms.*/\1/')
peak=$(cat "$work/peak")
unzip_list=$(best 5 unzip -l "$work/big.zip")
/usr/bin/time -f "%M" -o "$work/unzip-peak" unzip -l "$work/big.zip" >/dev/null
echo "100 000-entry zip walk-in: ours $walk, peak $((peak / 1024)) MiB;" \
    "unzip -l best $unzip_list ms, peak $(($(cat "$work/unzip-peak") / 1024)) MiB; ratio $(ratio "$ours_walk" "$unzip_list")"

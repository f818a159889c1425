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

# measure RUNS COMMAND...: the best wall and processor (user + system) times
# in ms of RUNS runs and the largest peak memory in MiB, as "WALL CPU PEAK".
# On a shared, busy machine the processor times compare better.
measure() {
    local runs=$1
    shift
    local wall=() cpu=() peak=0
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
        read -r seconds user system kib <"$work/time"
        wall+=("$seconds")
        cpu+=("$(python3 -c "print($user + $system)")")
        ((kib > peak)) && peak=$kib
    done
    python3 -c "import sys; w = min(map(float, sys.argv[1].split())); c = min(map(float, sys.argv[2].split())); \
print(f'{w * 1000:.0f} {c * 1000:.0f} {int(sys.argv[3]) // 1024}')" "${wall[*]}" "${cpu[*]}" "$peak"
}

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
listing=$("$build/bin/PanelBench" list "$work/many" 20)
ours_list=$(echo "$listing" | sed -E 's/^[0-9]+ items, median ([0-9.]+) ms.*/\1/')
ours_list_cpu=$(echo "$listing" | sed -E 's/.*median ([0-9.]+) ms cpu.*/\1/')
read -r ls_wall ls_cpu ls_peak < <(measure 20 ls -l "$work/many")
echo "10 000 files: ours $listing (inside the process); ls -l best $ls_wall ms wall, $ls_cpu ms cpu (whole process)"
echo "ratios (ours / ls -l): wall $(ratio "$ours_list" "$ls_wall"), cpu $(ratio "$ours_list_cpu" "$ls_cpu")"

"$build/bin/PanelBench" walk "$work/big.zip"
read -r ours_wall ours_cpu ours_peak < <(measure 3 "$build/bin/PanelBench" walk "$work/big.zip")
read -r unzip_wall unzip_cpu unzip_peak < <(measure 3 unzip -l "$work/big.zip")
echo "100 000-entry zip, whole process: ours $ours_wall ms wall, $ours_cpu ms cpu, peak $ours_peak MiB;" \
    "unzip -l $unzip_wall ms wall, $unzip_cpu ms cpu, peak $unzip_peak MiB"
echo "ratios (ours / unzip -l): wall $(ratio "$ours_wall" "$unzip_wall"), cpu $(ratio "$ours_cpu" "$unzip_cpu")"

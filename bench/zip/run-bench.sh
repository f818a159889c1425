#!/bin/bash
# Zip benchmark, run by hand: builds kelbra-cli and Zip.so in release mode,
# makes the mixed corpus, and times creation, extraction and testing against
# Info-ZIP zip -6 / unzip. Prints times, sizes, peak memory and the
# ratios (ours / Info-ZIP; below 1 is faster or smaller).
#
#   bench/zip/run-bench.sh [SCALE]      (SCALE multiplies the corpus, default 1)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/build/bench-zip
scale=${1:-1}

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kelbra-cli Zip >/dev/null
cli=$build/bin/kelbra-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_corpus.py" "$work/corpus" "$scale"
corpus_size=$(du -sb "$work/corpus" | cut -f1)
echo "corpus: $((corpus_size / 1048576)) MiB, $(find "$work/corpus" -type f | wc -l) files"

# run NAME COMMAND...: prints wall and CPU seconds and peak memory; sets
# $seconds, $cpu and $peak. On a busy machine the CPU seconds compare better.
run() {
    local name=$1
    shift
    sync
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
    read -r seconds user system peak <"$work/time"
    cpu=$(python3 -c "print($user + $system)")
    printf "%-22s %8.2f s wall %8.2f s cpu %8d MiB peak\n" "$name" "$seconds" "$cpu" "$((peak / 1024))"
}

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

cd "$work/corpus"
run "zip -r -6" zip -q -r -6 "$work/ref.zip" .
zip_create=$seconds
zip_create_cpu=$cpu
run "ours create (x5)" "$cli" a -bd -tzip -mx=5 "$work/ours.zip" .
ours_create=$seconds
ours_create_cpu=$cpu
ours_create_peak=$peak
cd "$work"
run "unzip" unzip -q ref.zip -d "$work/x1"
unzip_extract=$seconds
unzip_extract_cpu=$cpu
run "ours extract" "$cli" x -bd "-o$work/x2" "$work/ours.zip"
ours_extract=$seconds
ours_extract_cpu=$cpu
ours_extract_peak=$peak
run "unzip -t" unzip -tq ref.zip
unzip_test=$seconds
unzip_test_cpu=$cpu
run "ours test" "$cli" t -bd "$work/ours.zip"
ours_test=$seconds
ours_test_cpu=$cpu
diff -r "$work/x1" "$work/x2" >/dev/null && echo "extracted trees are identical"

ref_size=$(stat -c %s "$work/ref.zip")
ours_size=$(stat -c %s "$work/ours.zip")
echo
echo "sizes: zip -6 $ref_size bytes, ours $ours_size bytes, ratio $(ratio "$ours_size" "$ref_size")"
echo "create  wall ratio $(ratio "$ours_create" "$zip_create"), cpu ratio $(ratio "$ours_create_cpu" "$zip_create_cpu")   (target <= 0.30)"
echo "extract wall ratio $(ratio "$ours_extract" "$unzip_extract"), cpu ratio $(ratio "$ours_extract_cpu" "$unzip_extract_cpu")   (target <= 0.40)"
echo "test    wall ratio $(ratio "$ours_test" "$unzip_test"), cpu ratio $(ratio "$ours_test_cpu" "$unzip_test_cpu")   (target <= 0.35)"
echo "load average during the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "peak memory: create $((ours_create_peak / 1024)) MiB, extract $((ours_extract_peak / 1024)) MiB (target < 150)"

#!/usr/bin/env python3
"""Side-by-side benchmark of the 7z handler, run by hand:

    bench/sevenzip/run-bench.py [--scale N] [--cli PATH] [--repeat N]

Builds the mixed corpus of bench/zip/make_corpus.py and times, in one run on
the same machine, 7z LZMA level 5 creation with kelbra-cli (one and two
threads) against bsdtar's 7z writer (LZMA, level 5) and against tar piped
into xz -5 with one and two threads, and 7z extraction against bsdtar's.
Prints wall times, wall-time and processor-time ratios (ours / peer, below 1
is faster), archive size ratios and peak memory (the PeakMemory wrapper of bench/engine). Every
extraction is checked against the corpus. Each figure is the best of
--repeat runs, since the machine is shared."""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def same_tree(a, b):
    compare = filecmp.dircmp(a, b)
    if compare.left_only or compare.right_only or compare.diff_files or compare.funny_files:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compare.common_dirs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--cli", default=os.path.join(REPO, "build", "release", "bin", "kelbra-cli"))
    args = parser.parse_args()
    cli = args.cli
    measure_tool = os.path.join(os.path.dirname(cli), "PeakMemory")
    if not os.path.exists(cli) or not os.path.exists(measure_tool):
        raise SystemExit(f"no kelbra-cli or PeakMemory beside {cli}: build them in Release mode first "
                         "(cmake --build build/release --target kelbra-cli PeakMemory 7z)")

    def measure(command, cwd, prepare=None):
        best = None
        for _ in range(args.repeat):
            if prepare:
                prepare()
            subprocess.run(["sync"])
            out = subprocess.run([measure_tool] + command, cwd=cwd, capture_output=True, text=True)
            if out.returncode != 0:
                raise SystemExit(f"failed: {' '.join(command)}\n{out.stderr}")
            seconds, peak, cpu = out.stdout.split()
            figure = (float(seconds), int(peak) // 1024, float(cpu))
            best = figure if best is None or figure[0] < best[0] else best
        return best

    work = tempfile.mkdtemp(prefix="kelbra-7z-bench-")
    try:
        corpus = os.path.join(work, "corpus")
        subprocess.run([sys.executable, os.path.join(REPO, "bench", "zip", "make_corpus.py"), corpus, str(args.scale)],
                       check=True)
        names = sorted(os.listdir(corpus))
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(corpus) for f in fs)
        count = sum(len(fs) for _, _, fs in os.walk(corpus))
        print(f"corpus: {size / 1048576:.0f} MiB in {count} files; best of {args.repeat} runs\n")

        def a(name):
            return os.path.join(work, name)

        def removing(path):
            def prepare():
                if os.path.isdir(path):
                    shutil.rmtree(path)
                elif os.path.exists(path):
                    os.remove(path)
            return prepare

        def fresh_folder(path):
            def prepare():
                shutil.rmtree(path, ignore_errors=True)
                os.makedirs(path)
            return prepare

        ours = {}
        peers = {}
        ours["create 1"] = measure([cli, "a", "-bd", "-t7z", "-m0=LZMA", "-mx=5", "-mmt=1", a("ours1.7z")] + names,
                                   corpus, removing(a("ours1.7z")))
        ours["create 2"] = measure([cli, "a", "-bd", "-t7z", "-m0=LZMA", "-mx=5", "-mmt=2", a("ours2.7z")] + names,
                                   corpus, removing(a("ours2.7z")))
        peers["bsdtar"] = measure(["bsdtar", "--format", "7zip", "--options",
                                   "7zip:compression=lzma1,7zip:compression-level=5", "-cf", a("bsd.7z")] + names,
                                  corpus, removing(a("bsd.7z")))
        peers["xz -T1"] = measure(["tar", "-I", "xz -5 -T1", "-cf", a("ref1.tar.xz")] + names, corpus,
                                  removing(a("ref1.tar.xz")))
        peers["xz -T2"] = measure(["tar", "-I", "xz -5 -T2", "-cf", a("ref2.tar.xz")] + names, corpus,
                                  removing(a("ref2.tar.xz")))
        ours["extract"] = measure([cli, "x", "-bd", "-o" + a("x-ours"), a("ours1.7z")], work, fresh_folder(a("x-ours")))
        peers["bsdtar x"] = measure(["bsdtar", "-xf", a("bsd.7z"), "-C", a("x-bsd")], work, fresh_folder(a("x-bsd")))
        for folder in ("x-ours", "x-bsd"):
            if not same_tree(corpus, a(folder)):
                raise SystemExit(f"extracted tree differs: {folder}")

        rows = [
            ("create, 1 thread", "bsdtar 7z", "create 1", "bsdtar", "ours1.7z", "bsd.7z"),
            ("create, 1 thread", "tar | xz -T1", "create 1", "xz -T1", "ours1.7z", "ref1.tar.xz"),
            ("create, 2 threads", "bsdtar 7z", "create 2", "bsdtar", "ours2.7z", "bsd.7z"),
            ("create, 2 threads", "tar | xz -T2", "create 2", "xz -T2", "ours2.7z", "ref2.tar.xz"),
            ("extract", "bsdtar 7z", "extract", "bsdtar x", None, None),
        ]
        print(f"{'work':<20}{'peer':<15}{'peer s':>8}{'ours s':>8}{'wall':>7}{'cpu':>7}{'size':>7}"
              f"{'peer MiB':>10}{'ours MiB':>10}")
        print(f"{'':<20}{'':<15}{'':>8}{'':>8}{'ratio':>7}{'ratio':>7}{'ratio':>7}")
        for label, peer_label, ours_key, peer_key, ours_file, peer_file in rows:
            ours_time, ours_peak, ours_cpu = ours[ours_key]
            peer_time, peer_peak, peer_cpu = peers[peer_key]
            size_ratio = f"{os.path.getsize(a(ours_file)) / os.path.getsize(a(peer_file)):.3f}" if ours_file else ""
            print(f"{label:<20}{peer_label:<15}{peer_time:>8.2f}{ours_time:>8.2f}{ours_time / peer_time:>7.2f}"
                  f"{ours_cpu / peer_cpu:>7.2f}{size_ratio:>7}{peer_peak:>10}{ours_peak:>10}")
        load = os.getloadavg()[0]
        print(f"\nload average at the end: {load:.1f} on {os.cpu_count()} processors")
        print("goals: create <= 1.00 x bsdtar with 1 thread, <= 0.60 x with 2 threads; extract <= 1.00 x bsdtar\n"
              "(wall-time ratios; the processor-time ratio says how much work each did, which a shared machine\n"
              "measures better; two threads help the wall time only when two processors are free)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Side-by-side benchmark of kelbra-cli against the peer tools, run by hand:

    bench/engine/run-bench.py [--scale N] [--cli PATH]

Builds the mixed corpus of bench/zip/make_corpus.py (text, binaries copied
from the system, incompressible data, thousands of small files, Chinese
names), then times the same work done by kelbra-cli and by Info-ZIP zip and
unzip, GNU tar with gzip, pigz, bzip2 and xz, and bsdtar, all in one run on
the same machine. Prints a table of wall times, time ratios (ours / peer,
below 1 is faster), archive size ratios and peak memory (measured by the
small PeakMemory wrapper of this folder). Every extraction is checked: the
extracted tree must equal the corpus."""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MEASURE = None


def measure(command, cwd):
    subprocess.run(["sync"])
    out = subprocess.run([MEASURE] + command, cwd=cwd, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"failed: {' '.join(command)}\n{out.stderr}")
    seconds, peak = out.stdout.split()
    return float(seconds), int(peak) // 1024


def same_tree(a, b):
    compare = filecmp.dircmp(a, b)
    if compare.left_only or compare.right_only or compare.diff_files or compare.funny_files:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compare.common_dirs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--cli", default=os.path.join(REPO, "build", "h-engine2-rel", "bin", "kelbra-cli"))
    args = parser.parse_args()
    cli = args.cli
    global MEASURE
    MEASURE = os.path.join(os.path.dirname(cli), "PeakMemory")
    if not os.path.exists(cli):
        raise SystemExit(f"no kelbra-cli at {cli}: build it in Release mode first "
                         "(cmake --build build/h-engine2-rel --target kelbra-cli PeakMemory Zip Tar GZip BZip2 7z Split)")

    work = tempfile.mkdtemp(prefix="kelbra-bench-")
    try:
        corpus = os.path.join(work, "corpus")
        subprocess.run([sys.executable, os.path.join(REPO, "bench", "zip", "make_corpus.py"), corpus, str(args.scale)],
                       check=True)
        names = sorted(os.listdir(corpus))
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(corpus) for f in fs)
        count = sum(len(fs) for _, _, fs in os.walk(corpus))
        print(f"corpus: {size / 1048576:.0f} MiB in {count} files\n")

        def a(name):
            return os.path.join(work, name)

        rows = []

        def row(work_name, peer_name, peer_cmd, ours_cmd, peer_out=None, ours_out=None, cwd=corpus, check=None):
            peer_time, peer_peak = measure(peer_cmd, cwd)
            ours_time, ours_peak = measure(ours_cmd, cwd)
            size_ratio = ""
            if peer_out and ours_out:
                size_ratio = f"{os.path.getsize(ours_out) / os.path.getsize(peer_out):.2f}"
            if check:
                check()
            rows.append((work_name, peer_name, peer_time, ours_time, ours_time / peer_time, size_ratio,
                         peer_peak, ours_peak))

        def extracted_equal(folder):
            def check():
                if not same_tree(corpus, folder):
                    raise SystemExit(f"extracted tree differs: {folder}")
            return check

        row("zip create", "zip -r -6", ["zip", "-q", "-r", "-6", a("ref.zip")] + names,
            [cli, "a", "-bd", "-tzip", a("ours.zip")] + names, a("ref.zip"), a("ours.zip"))
        row("zip extract", "unzip", ["unzip", "-q", a("ref.zip"), "-d", a("x-unzip")],
            [cli, "x", "-bd", "-o" + a("x-ours"), a("ours.zip")], cwd=work, check=extracted_equal(a("x-ours")))
        row("zip test", "unzip -t", ["unzip", "-tq", a("ref.zip")], [cli, "t", "-bd", a("ours.zip")], cwd=work)
        row("zip create", "bsdtar zip", ["bsdtar", "-a", "-cf", a("bsd.zip")] + names,
            [cli, "a", "-bd", "-tzip", a("ours2.zip")] + names, a("bsd.zip"), a("ours2.zip"))
        row("tar.gz create", "tar czf", ["tar", "czf", a("ref.tar.gz")] + names,
            [cli, "a", "-bd", "-tgzip", a("ours.tar.gz")] + names, a("ref.tar.gz"), a("ours.tar.gz"))
        row("tar.gz create", "tar + pigz", ["tar", "-I", "pigz", "-cf", a("pigz.tar.gz")] + names,
            [cli, "a", "-bd", "-tgzip", a("ours2.tar.gz")] + names, a("pigz.tar.gz"), a("ours2.tar.gz"))
        os.makedirs(a("x-tar"))
        row("tar.gz extract", "tar xzf", ["tar", "xzf", a("ref.tar.gz"), "-C", a("x-tar")],
            [cli, "x", "-bd", "-o" + a("x-ours-tgz"), a("ours.tar.gz")], cwd=work,
            check=extracted_equal(a("x-ours-tgz")))
        row("tar.bz2 create", "tar cjf", ["tar", "cjf", a("ref.tar.bz2")] + names,
            [cli, "a", "-bd", "-tbzip2", a("ours.tar.bz2")] + names, a("ref.tar.bz2"), a("ours.tar.bz2"))
        row("7z create", "tar cJf (xz)", ["tar", "cJf", a("ref.tar.xz")] + names,
            [cli, "a", "-bd", "-t7z", a("ours.7z")] + names, a("ref.tar.xz"), a("ours.7z"))
        os.makedirs(a("x-bsd"))
        row("7z extract", "tar xJf (xz)", ["tar", "xJf", a("ref.tar.xz"), "-C", a("x-bsd")],
            [cli, "x", "-bd", "-o" + a("x-ours-7z"), a("ours.7z")], cwd=work, check=extracted_equal(a("x-ours-7z")))

        print(f"{'work':<16}{'peer':<16}{'peer s':>9}{'ours s':>9}{'time':>7}{'size':>7}{'peer MiB':>10}{'ours MiB':>10}")
        print(f"{'':<16}{'':<16}{'':>9}{'':>9}{'ratio':>7}{'ratio':>7}")
        for work_name, peer, peer_time, ours_time, ratio, size_ratio, peer_peak, ours_peak in rows:
            print(f"{work_name:<16}{peer:<16}{peer_time:>9.2f}{ours_time:>9.2f}{ratio:>7.2f}{size_ratio:>7}"
                  f"{peer_peak:>10}{ours_peak:>10}")
        print("\ntargets: zip create <= 0.30 of zip -6 (size <= 1.00), zip extract <= 0.40 of unzip,\n"
              "zip test <= 0.35 of unzip -t, tar.gz create <= 0.35 of tar czf, peak memory < 150 MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Side-by-side benchmark of kelbra-cli against the peer tools, run by hand:

    bench/engine/run-bench.py [--scale N] [--small N] [--entries N]
                              [--repeat R] [--only WORDS] [--cli PATH]

Builds three corpora: the mixed corpus of bench/zip/make_corpus.py (text,
binaries copied from the system, incompressible data, thousands of small
files, Chinese names), the many-small corpus of make_small_corpus.py (50 000
files of 0.1 to 4 KB in nested folders) and a zip of 100 000 tiny entries.
Then it times the same work done by kelbra-cli and by Info-ZIP zip and unzip,
GNU tar with gzip, pigz, bzip2, xz and zstd, and bsdtar, all in one run on the same
machine: each row runs peer and ours R times in turn and keeps the median
wall time and the largest peak memory (measured by the small PeakMemory
wrapper of this folder). Prints wall times, time ratios (ours / peer, below 1
is faster) with the goal of each row, archive size ratios and peak memory.
Every extraction is checked: the extracted tree must equal the corpus.

--only takes words that select rows by their work name (e.g. "small,list")."""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MEASURE = None


def measure(command, cwd):
    out = subprocess.run([MEASURE] + command, cwd=cwd, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"failed: {' '.join(command)}\n{out.stderr}")
    seconds, peak, cpu = out.stdout.split()
    return float(seconds), int(peak) // 1024, float(cpu)


def same_tree(a, b):
    compare = filecmp.dircmp(a, b)
    if compare.left_only or compare.right_only or compare.funny_files:
        return False
    # dircmp compares by size and time only; the bytes must be equal too.
    _, mismatch, errors = filecmp.cmpfiles(a, b, compare.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compare.common_dirs)


def tree_bytes(folder):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(folder) for f in fs)


def tree_files(folder):
    return sum(len(fs) for _, _, fs in os.walk(folder))


def make_entries_zip(path, count):
    """A zip of `count` stored entries of a few bytes each, in 100 folders."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        for i in range(count):
            archive.writestr(f"folder{i % 100:02}/entry{i:06}.txt", f"entry {i}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--small", type=int, default=50000)
    parser.add_argument("--entries", type=int, default=100000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--cli", default=os.path.join(REPO, "build", "release", "bin", "kelbra-cli"))
    args = parser.parse_args()
    cli = args.cli
    global MEASURE
    MEASURE = os.path.join(os.path.dirname(cli), "PeakMemory")
    if not os.path.exists(cli):
        raise SystemExit(f"no kelbra-cli at {cli}: build it in Release mode first "
                         "(cmake --build build/release --target kelbra-cli PeakMemory Zip Tar GZip BZip2 7z Split Xz Zstd)")
    selected = [word for word in args.only.split(",") if word]

    work = tempfile.mkdtemp(prefix="kelbra-bench-")
    try:
        def a(name):
            return os.path.join(work, name)

        # A configuration folder of this run's own: kelbra-cli keeps its format
        # list cache there, and a cache shared with other builds on the machine
        # would be rewritten under it (every start-up then loads every handler).
        os.environ["HOME"] = a("home")
        os.environ["XDG_CONFIG_HOME"] = a("home/.config")
        os.makedirs(os.environ["XDG_CONFIG_HOME"])

        corpus = a("corpus")
        small = a("small")
        subprocess.run([sys.executable, os.path.join(REPO, "bench", "zip", "make_corpus.py"), corpus, str(args.scale)],
                       check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_small_corpus.py"), small, str(args.small)], check=True)
        make_entries_zip(a("entries.zip"), args.entries)
        with zipfile.ZipFile(a("one.zip"), "w", zipfile.ZIP_DEFLATED) as one:
            one.writestr("readme.txt", "one file\n" * 100)
        names = sorted(os.listdir(corpus))
        small_names = sorted(os.listdir(small))
        print(f"mixed corpus: {tree_bytes(corpus) / 1048576:.0f} MiB in {tree_files(corpus)} files; "
              f"small corpus: {tree_bytes(small) / 1048576:.0f} MiB in {tree_files(small)} files; "
              f"{args.entries} entries in the listing zip\n")

        rows = []

        def row(work_name, peer_name, peer_cmd, ours_cmd, goal="", peer_out=None, ours_out=None, cwd=corpus,
                before=None, check=None):
            if selected and not any(word in work_name for word in selected):
                return
            peer_times, ours_times, peer_cpus, ours_cpus, peer_peak, ours_peak = [], [], [], [], 0, 0
            for _ in range(args.repeat):
                for outputs, times, cpus, command in ((peer_out, peer_times, peer_cpus, peer_cmd),
                                                      (ours_out, ours_times, ours_cpus, ours_cmd)):
                    if before:
                        before()
                    for path in (outputs if isinstance(outputs, list) else [outputs]):
                        if path and os.path.exists(path):
                            os.remove(path)
                    subprocess.run(["sync"])
                    seconds, peak, cpu = measure(command, cwd)
                    times.append(seconds)
                    cpus.append(cpu)
                    if command is peer_cmd:
                        peer_peak = max(peer_peak, peak)
                    else:
                        ours_peak = max(ours_peak, peak)
            peer_time = statistics.median(peer_times)
            ours_time = statistics.median(ours_times)
            peer_cpu = statistics.median(peer_cpus)
            ours_cpu = statistics.median(ours_cpus)
            size_ratio = ""
            if peer_out and ours_out:
                size_ratio = f"{os.path.getsize(ours_out) / os.path.getsize(peer_out):.3f}"
            if check:
                check()
            rows.append((work_name, peer_name, peer_time, ours_time, ours_time / peer_time, goal, size_ratio,
                         peer_peak, ours_peak, peer_cpu, ours_cpu))

        def fresh(*folders):
            def clean():
                for folder in folders:
                    shutil.rmtree(folder, ignore_errors=True)
                    os.makedirs(folder)
            return clean

        def extracted_equal(source, folder):
            def check():
                if not same_tree(source, folder):
                    raise SystemExit(f"extracted tree differs: {folder}")
            return check

        # Archives the extraction rows read, made once by the peers.
        subprocess.run(["zip", "-q", "-r", "-6", a("small.zip")] + small_names, cwd=small, check=True)
        subprocess.run(["tar", "czf", a("small.tar.gz")] + small_names, cwd=small, check=True)
        subprocess.run(["zip", "-q", "-r", "-6", a("mixed.zip")] + names, cwd=corpus, check=True)
        subprocess.run(["tar", "czf", a("mixed.tar.gz")] + names, cwd=corpus, check=True)

        # The rows of the table of the performance issue, in its order.
        row("zip extract, small", "unzip", ["unzip", "-q", a("small.zip"), "-d", a("x-peer")],
            [cli, "x", "-bd", "-o" + a("x-ours"), a("small.zip")], "<= 0.50", cwd=work,
            before=fresh(a("x-peer"), a("x-ours")), check=extracted_equal(small, a("x-ours")))
        row("zip create, small", "zip -r -6", ["zip", "-q", "-r", "-6", a("ref-small.zip")] + small_names,
            [cli, "a", "-bd", "-tzip", a("ours-small.zip")] + small_names, "<= 0.40, <= 64 MiB",
            a("ref-small.zip"), a("ours-small.zip"), cwd=small)
        row("zip store, small", "tar cf", ["tar", "cf", a("ref-small.tar")] + small_names,
            [cli, "a", "-bd", "-tzip", "-mx=0", a("ours-small-store.zip")] + small_names, "<= 2.00",
            a("ref-small.tar"), a("ours-small-store.zip"), cwd=small)
        row("tar.gz extract, small", "tar xzf", ["tar", "xzf", a("small.tar.gz"), "-C", a("x-peer")],
            [cli, "x", "-bd", "-o" + a("x-ours"), a("small.tar.gz")], "<= 0.80", cwd=work,
            before=fresh(a("x-peer"), a("x-ours")), check=extracted_equal(small, a("x-ours")))
        row("tar.gz extract, mixed", "tar xzf", ["tar", "xzf", a("mixed.tar.gz"), "-C", a("x-peer")],
            [cli, "x", "-bd", "-o" + a("x-ours"), a("mixed.tar.gz")], "<= 0.50", cwd=work,
            before=fresh(a("x-peer"), a("x-ours")), check=extracted_equal(corpus, a("x-ours")))
        row("tar.gz extract, mixed", "pigz -d | tar x", ["tar", "-I", "pigz", "-xf", a("mixed.tar.gz"), "-C", a("x-peer")],
            [cli, "x", "-bd", "-o" + a("x-ours"), a("mixed.tar.gz")], "", cwd=work,
            before=fresh(a("x-peer"), a("x-ours")))
        row("tar.gz extract, mixed", "bsdtar", ["bsdtar", "-xf", a("mixed.tar.gz"), "-C", a("x-peer")],
            [cli, "x", "-bd", "-o" + a("x-ours"), a("mixed.tar.gz")], "", cwd=work,
            before=fresh(a("x-peer"), a("x-ours")))
        row("zip create, mixed", "zip -r -6", ["zip", "-q", "-r", "-6", a("ref.zip")] + names,
            [cli, "a", "-bd", "-tzip", a("ours.zip")] + names, "<= 0.25, size <= 1.00", a("ref.zip"), a("ours.zip"))
        row("zip extract, mixed", "unzip", ["unzip", "-q", a("mixed.zip"), "-d", a("x-peer")],
            [cli, "x", "-bd", "-o" + a("x-ours"), a("mixed.zip")], "<= 0.25", cwd=work,
            before=fresh(a("x-peer"), a("x-ours")), check=extracted_equal(corpus, a("x-ours")))
        row(f"list, {args.entries} entries", "unzip -l", ["unzip", "-l", a("entries.zip")],
            [cli, "l", a("entries.zip")], "<= 0.50", cwd=work)
        row("list, one-file zip", "unzip -l", ["unzip", "-l", a("one.zip")], [cli, "l", a("one.zip")], "<= 1.20",
            cwd=work)

        # The rows of the earlier benchmark.
        row("zip test, mixed", "unzip -t", ["unzip", "-tq", a("mixed.zip")], [cli, "t", "-bd", a("mixed.zip")],
            cwd=work)
        row("zip create, mixed", "bsdtar zip", ["bsdtar", "-a", "-cf", a("bsd.zip")] + names,
            [cli, "a", "-bd", "-tzip", a("ours2.zip")] + names, "", a("bsd.zip"), a("ours2.zip"))
        row("tar.gz create, mixed", "tar czf", ["tar", "czf", a("ref.tar.gz")] + names,
            [cli, "a", "-bd", "-tgzip", a("ours.tar.gz")] + names, "", a("ref.tar.gz"), a("ours.tar.gz"))
        row("tar.gz create, mixed", "tar + pigz", ["tar", "-I", "pigz", "-cf", a("pigz.tar.gz")] + names,
            [cli, "a", "-bd", "-tgzip", a("ours2.tar.gz")] + names, "", a("pigz.tar.gz"), a("ours2.tar.gz"))
        row("tar.bz2 create, mixed", "tar cjf", ["tar", "cjf", a("ref.tar.bz2")] + names,
            [cli, "a", "-bd", "-tbzip2", a("ours.tar.bz2")] + names, "", a("ref.tar.bz2"), a("ours.tar.bz2"))
        row("7z create, mixed", "tar cJf (xz)", ["tar", "cJf", a("ref.tar.xz")] + names,
            [cli, "a", "-bd", "-t7z", a("ours.7z")] + names, "", a("ref.tar.xz"), a("ours.7z"))
        if os.path.exists(a("ours.7z")) and os.path.exists(a("ref.tar.xz")):
            row("7z extract, mixed", "tar xJf (xz)", ["tar", "xJf", a("ref.tar.xz"), "-C", a("x-peer")],
                [cli, "x", "-bd", "-o" + a("x-ours"), a("ours.7z")], "", cwd=work,
                before=fresh(a("x-peer"), a("x-ours")), check=extracted_equal(corpus, a("x-ours")))

        # The xz and zstd handlers against GNU tar driving xz with two threads
        # and zstd with as many workers as processors, on archives made by
        # them; the levels are both tools' defaults (xz -6, zstd -3).
        packed_peers = (("tar.xz", "txz", "xz -T2", "tar -I 'xz -T2'"), ("tar.zst", "tzst", "zstd -T0", "tar --zstd -T0"))
        for ending, type_name, program, peer_name in packed_peers:
            if selected and not any(word in f"{ending} create, mixed {ending} extract" for word in selected):
                continue
            subprocess.run(["tar", "-I", program, "-cf", a("mixed." + ending)] + names, cwd=corpus, check=True)
            row(f"{ending} create, mixed", peer_name, ["tar", "-I", program, "-cf", a("peer." + ending)] + names,
                [cli, "a", "-bd", "-t" + type_name, a("ours." + ending)] + names, "<= 1.00, size <= 1.00",
                a("peer." + ending), a("ours." + ending))
            row(f"{ending} extract, mixed", peer_name,
                ["tar", "-I", program, "-xf", a("mixed." + ending), "-C", a("x-peer")],
                [cli, "x", "-bd", "-o" + a("x-ours"), a("mixed." + ending)], "<= 1.00", cwd=work,
                before=fresh(a("x-peer"), a("x-ours")), check=extracted_equal(corpus, a("x-ours")))

        print(f"{'work':<26}{'peer':<18}{'peer s':>8}{'ours s':>8}{'time':>7}  {'goal':<22}{'size':>7}"
              f"{'peer MiB':>10}{'ours MiB':>10}{'peer cpu':>10}{'ours cpu':>10}")
        print(f"{'':<26}{'':<18}{'':>8}{'':>8}{'ratio':>7}  {'':<22}{'ratio':>7}{'':>10}{'':>10}{'s':>10}{'s':>10}")
        for (work_name, peer, peer_time, ours_time, ratio, goal, size_ratio, peer_peak, ours_peak, peer_cpu,
             ours_cpu) in rows:
            print(f"{work_name:<26}{peer:<18}{peer_time:>8.2f}{ours_time:>8.2f}{ratio:>7.2f}  {goal:<22}"
                  f"{size_ratio:>7}{peer_peak:>10}{ours_peak:>10}{peer_cpu:>10.2f}{ours_cpu:>10.2f}")
        print(f"\nmedian of {args.repeat} runs each, peer and ours in turn; ratio = ours / peer (wall time); "
              "cpu = user + system seconds")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

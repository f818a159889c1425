#!/usr/bin/env python3
"""Writes the zip benchmark's mixed corpus into a folder, the same bytes on
every run on the same machine: generated text, binaries copied from /usr/bin
and /usr/lib (chosen by a fixed rule), incompressible random data, many small
files and files with Chinese names."""
import os
import random
import shutil
import sys

WORDS = ("the of and to in is archive folder file stream data header pocket window "
         "compress extract deflate central directory item zip kelbra value table").split()


def text(rng, size):
    out = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14))) + "\n"
        out.append(line)
        total += len(line)
    return "".join(out)[:size].encode()


def binaries(limit):
    chosen = []
    total = 0
    for folder in ("/usr/bin", "/usr/lib/x86_64-linux-gnu"):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            size = os.path.getsize(path)
            if size < 4096 or size > 24 << 20:
                continue
            chosen.append(path)
            total += size
            if total >= limit:
                return chosen
    return chosen


def main():
    root = sys.argv[1]
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    rng = random.Random(20240601)
    os.makedirs(root, exist_ok=True)
    for i in range(12 * scale):
        path = os.path.join(root, "text", f"doc{i:03}.txt")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text(rng, rng.randint(100_000, 3_000_000)))
    for index, source in enumerate(binaries((60 << 20) * scale)):
        target = os.path.join(root, "bin", f"{index:03}-{os.path.basename(source)}")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
    for i in range(4 * scale):
        path = os.path.join(root, "random", f"noise{i}.bin")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(rng.randbytes(rng.randint(1 << 20, 6 << 20)))
    for i in range(3000 * scale):
        path = os.path.join(root, "small", f"d{i // 100:02}", f"s{i:05}.txt")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text(rng, rng.randint(200, 6000)))
    names = ["报告", "文件夹", "数据", "说明书", "压缩包", "图片", "音乐", "备份"]
    for i in range(40 * scale):
        path = os.path.join(root, "中文", names[i % len(names)], f"文档{i}.txt")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text(rng, rng.randint(1000, 200_000)))


if __name__ == "__main__":
    main()

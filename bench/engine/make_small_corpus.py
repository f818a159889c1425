#!/usr/bin/env python3
"""Writes the many-small-files corpus of the engine benchmark into a folder,
the same bytes on every run: COUNT files of 100 bytes to 4 KiB (three in four
text, one in four random bytes) in folders nested three deep, as in source
trees, mail folders and photo thumbnails.

    make_small_corpus.py FOLDER [COUNT]      (COUNT defaults to 50000)"""
import os
import random
import sys

WORDS = ("the of and to in is archive folder file stream data header pocket window "
         "compress extract deflate central directory item zip kelbra value table "
         "include return static const struct void int char if else for while").split()


def text(rng, size):
    out = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12))) + "\n"
        out.append(line)
        total += len(line)
    return "".join(out)[:size].encode()


def main():
    root = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    rng = random.Random(20261216)
    made = set()
    for i in range(count):
        # 20 files a folder, 10 folders a parent, 25 parents a top folder.
        folder = os.path.join(root, f"t{i // 5000:02}", f"p{(i // 200) % 25:02}", f"d{(i // 20) % 10}")
        if folder not in made:
            os.makedirs(folder, exist_ok=True)
            made.add(folder)
        size = rng.randint(100, 4096)
        binary = rng.random() < 0.25
        data = rng.randbytes(size) if binary else text(rng, size)
        with open(os.path.join(folder, f"f{i:06}{'.bin' if binary else '.txt'}"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

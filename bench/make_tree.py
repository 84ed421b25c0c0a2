#!/usr/bin/env python3
"""Writes the test trees of the benchmark.

    make_tree.py balanced N DIR    N files, 100 per leaf folder, up to 100 leaves per top folder
    make_tree.py chain DEPTH DIR   DEPTH nested folders with a few files in each
    make_tree.py longchain DEPTH DIR   the same with folder names of 40 bytes
    make_tree.py flat N DIR        N files in one folder

Names are about 20 characters with blanks, digits and non-ASCII letters; contents are a few
bytes of varying length; every file and folder gets the same fixed time, so that two trees of
the same shape give the same index. DIR must not exist yet. Prints the number of files written.
"""

import os
import sys
from concurrent.futures import ProcessPoolExecutor

# 2001-09-09 01:46:40 UTC: a fixed time for every file and folder.
FIXED_TIME = 1_000_000_000
FILES_PER_FOLDER = 100
LEAVES_PER_TOP = 100

# Prefixes and extensions cycle through the files, so names differ in their letters and the
# custom column meets a mix of MIME types.
PREFIXES = ["Datei ä", "Bild ö", "Notiz ü", "Liste ß", "Brief é", "Kopie ñ", "Daten å"]
EXTENSIONS = [".txt", ".html", ".jpg", ".pdf", ".csv", ".png", ".xml", ".zip", ".c", ".bin"]
OPEN_FLAGS = os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_CLOEXEC", 0)


def file_name(index):
    """The name of the index-th file: e.g. "Datei ä 000123 x.txt"."""
    prefix = PREFIXES[index % len(PREFIXES)]
    ext = EXTENSIONS[(index // 3) % len(EXTENSIONS)]
    return f"{prefix} {index:06d} x{ext}"


def file_content(index):
    """A few bytes whose length varies from file to file (0 to 60 bytes)."""
    return (b"zelk benchmark %d\n" % index) * (index % 4)


def write_files_at(dir_fd, first, count):
    """Writes count files numbered from first into the open folder dir_fd."""
    for index in range(first, first + count):
        fd = os.open(file_name(index), OPEN_FLAGS, 0o644, dir_fd=dir_fd)
        try:
            content = file_content(index)
            if content:
                os.write(fd, content)
            os.utime(fd, (FIXED_TIME, FIXED_TIME))
        finally:
            os.close(fd)


def write_files(dir_path, first, count):
    """Writes count files numbered from first into dir_path, then fixes the folder's time."""
    dir_fd = os.open(dir_path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        write_files_at(dir_fd, first, count)
        os.utime(dir_fd, (FIXED_TIME, FIXED_TIME))
    finally:
        os.close(dir_fd)


def write_top_folder(args):
    """Writes one top folder of the balanced tree with its leaf folders; returns its file count."""
    top_path, first_file, files = args
    os.mkdir(top_path)
    written = 0
    leaf = 0
    while written < files:
        leaf_path = os.path.join(top_path, f"Ordner ü {leaf:04d} y")
        os.mkdir(leaf_path)
        count = min(FILES_PER_FOLDER, files - written)
        write_files(leaf_path, first_file + written, count)
        written += count
        leaf += 1
    os.utime(top_path, (FIXED_TIME, FIXED_TIME))
    return written


def make_balanced(total, root):
    """N/100 leaf folders of 100 files, grouped into top folders of up to 100 leaves."""
    os.mkdir(root)
    per_top = FILES_PER_FOLDER * LEAVES_PER_TOP
    jobs = []
    first = 0
    top = 0
    while first < total:
        files = min(per_top, total - first)
        jobs.append((os.path.join(root, f"Gruppe é {top:03d} z"), first, files))
        first += files
        top += 1
    workers = min(len(jobs), os.cpu_count() or 1) or 1
    if workers == 1:
        written = sum(map(write_top_folder, jobs))
    else:
        with ProcessPoolExecutor(max_workers=workers) as pool:
            written = sum(pool.map(write_top_folder, jobs))
    os.utime(root, (FIXED_TIME, FIXED_TIME))
    return written


def folder_name(level, name_bytes):
    """The name of the folder at level of a chain: "Stufe ö 000", or padded to name_bytes."""
    name = f"Stufe ö {level:03d}"
    if name_bytes:
        name += " " + "x" * (name_bytes - len(name.encode()) - 1)
    return name


def make_chain(depth, root, files_per_level=3, name_bytes=0):
    """depth nested folders under root, each holding files_per_level files; with name_bytes,
    every folder name is that many bytes long.

    Every folder is made and filled relative to its parent's descriptor, so that a chain may
    reach deeper than PATH_MAX (2,000 levels make paths of about 28,000 bytes).
    """
    os.mkdir(root)
    flags = os.O_RDONLY | os.O_DIRECTORY
    fd = os.open(root, flags)
    try:
        for level in range(depth):
            name = folder_name(level, name_bytes)
            os.mkdir(name, dir_fd=fd)
            child = os.open(name, flags, dir_fd=fd)
            os.close(fd)
            fd = child
            write_files_at(fd, level * files_per_level, files_per_level)
        # Folder times from the deepest up: making an entry changes the time of its folder.
        for _ in range(depth):
            os.utime(fd, (FIXED_TIME, FIXED_TIME))
            parent = os.open("..", flags, dir_fd=fd)
            os.close(fd)
            fd = parent
        os.utime(fd, (FIXED_TIME, FIXED_TIME))
    finally:
        os.close(fd)
    return depth * files_per_level


def make_long_chain(depth, root):
    """make_chain with folder names of 40 bytes: a path grows by 41 bytes per level."""
    return make_chain(depth, root, name_bytes=40)


def make_flat(total, root):
    """total files in the one folder root."""
    os.mkdir(root)
    write_files(root, 0, total)
    return total


def main(argv):
    makers = {"balanced": make_balanced, "chain": make_chain, "longchain": make_long_chain,
              "flat": make_flat}
    if len(argv) != 4 or argv[1] not in makers:
        sys.stderr.write(__doc__)
        return 2
    kind, count, root = argv[1], int(argv[2]), argv[3]
    if count < 1:
        sys.stderr.write("make_tree.py: the count must be at least 1\n")
        return 2
    print(makers[kind](count, root))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

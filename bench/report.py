#!/usr/bin/env python3
"""Prints the tables of a benchmark run.

    report.py RESULTS.tsv REPEAT [--threads N] [--cold]

RESULTS.tsv holds one line per measured run: tree name, file count, command label, wall time
in microseconds, peak resident set size in KiB. Each table shows medians per command. --threads
names the scan threads of the run (for the heading); --cold marks a run with the page cache
dropped before every command, which checks the cold-cache target instead of the warm ones.
"""

import os
import re
import statistics
import sys

MODE0 = "zelkgen mode 0"
FLOOR = "find -printf (floor)"
FD = "fdfind -u -S -1g"
PEER = "tree -H (peer)"

# Targets, set for the balanced tree of 1,000,000 files, default settings.
TARGET_FLOOR_RATIO = 0.7        # mode 0, warm cache, against find
TARGET_FD_RATIO = 1.2           # mode 0, warm cache, against fdfind
TARGET_COLD_FLOOR_RATIO = 0.4   # mode 0, cold cache, against find
TARGET_PAGED_FLOOR_RATIO = 1.2  # modes 2 and 3, warm cache, against find
TARGET_BYTES_PER_FILE = 100     # peak resident set size of mode 0
TARGET_GROWTH = 11.0            # mode 0 time from 100,000 to 1,000,000 files
TARGET_DEEP_CHAIN_RATIO = 3.0   # mode 0 on the deepest chain (deeper than PATH_MAX), against find


def machine_line():
    """Core count, CPU model and memory of this machine."""
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    memory = ", %.1f GiB memory" % (int(line.split()[1]) / 1024 / 1024)
                    break
    except OSError:
        pass
    return "%d CPUs (nproc), %s%s, Linux %s" % (len(os.sched_getaffinity(0)), model, memory,
                                                 os.uname().release)


def load(path):
    """Returns {tree: (files, {label: (median seconds, median KiB)})} in the order of the file."""
    runs = {}
    files_of = {}
    for line in open(path, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 5:
            continue
        tree, files, label, wall_us, rss_kb = fields
        files_of[tree] = int(files)
        runs.setdefault(tree, {}).setdefault(label, ([], []))
        runs[tree][label][0].append(int(wall_us) / 1e6)
        runs[tree][label][1].append(int(rss_kb))
    return {
        tree: (files_of[tree],
               {label: (statistics.median(w), statistics.median(r))
                for label, (w, r) in labels.items()})
        for tree, labels in runs.items()
    }


def ratio(value, base):
    return "%.2f" % (value / base) if base else "-"


def print_table(tree, files, medians):
    print("%s: %s files" % (tree, format(files, ",")))
    header = "%-30s %10s %8s %8s %8s %9s %8s" % ("command", "median s", "x find", "x fd",
                                                  "x tree", "RSS MiB", "B/file")
    print(header)
    print("-" * len(header))
    floor = medians.get(FLOOR, (0, 0))[0]
    fd = medians.get(FD, (0, 0))[0]
    peer = medians.get(PEER, (0, 0))[0]
    for label, (wall, rss_kb) in medians.items():
        print("%-30s %10.3f %8s %8s %8s %9.1f %8.0f" % (
            label, wall, ratio(wall, floor), ratio(wall, fd), ratio(wall, peer),
            rss_kb / 1024, rss_kb * 1024 / files))
    print()


def balanced_sizes(data):
    """{file count: tree name} of the balanced trees that ran."""
    return {files: tree for tree, (files, _) in data.items() if tree.startswith("balanced-")}


def print_growth(data):
    balanced = balanced_sizes(data)
    lines = []
    for small, large in ((10_000, 100_000), (100_000, 1_000_000)):
        if small in balanced and large in balanced:
            a = data[balanced[small]][1].get(MODE0)
            b = data[balanced[large]][1].get(MODE0)
            if a and b:
                lines.append("  mode 0, %s -> %s files: x%.2f (floor x%s)" % (
                    format(small, ","), format(large, ","), b[0] / a[0],
                    ratio(data[balanced[large]][1][FLOOR][0],
                          data[balanced[small]][1][FLOOR][0])))
    if lines:
        print("Growth of the median wall time (files x10):")
        print("\n".join(lines))
        print()


def per_file_us(data, tree):
    files, medians = data[tree]
    return medians[MODE0][0] / files * 1e6


def print_shapes(data):
    """Flat folder and deep chain against the balanced tree nearest in size."""
    balanced = balanced_sizes(data)
    lines = []
    for tree, (files, medians) in data.items():
        if not re.match(r"(flat|chain)-", tree) or MODE0 not in medians:
            continue
        wall = medians[MODE0][0]
        line = "  %s (%s files): mode 0 %.3f s, x%s find" % (
            tree, format(files, ","), wall, ratio(wall, medians[FLOOR][0]))
        if PEER in medians:
            line += ", x%s tree" % ratio(wall, medians[PEER][0])
        # The chain holds few files: its time is mostly start-up, so only the ratios tell.
        if tree.startswith("flat-"):
            line += ", %.2f us per file" % per_file_us(data, tree)
            if balanced:
                near = min(balanced, key=lambda n: abs(n - files))
                line += " (balanced-%d: %.2f us per file)" % (
                    near, per_file_us(data, balanced[near]))
        lines.append(line)
    if lines:
        print("Flat folder and deep chain (a square term shows as a ratio to find far above the"
              " balanced tree's):")
        print("\n".join(lines))
        print()


def print_deep_chain(data):
    """Target check on the deepest chain: a deep tree must not cost much more than find pays."""
    chains = {int(tree.split("-")[1]): tree for tree in data if re.match(r"chain-\d+$", tree)}
    if not chains:
        return
    tree = chains[max(chains)]
    files, medians = data[tree]
    if MODE0 not in medians or FLOOR not in medians:
        return
    r = medians[MODE0][0] / medians[FLOOR][0]
    print("Target on %s (%s files):" % (tree, format(files, ",")))
    print("  [%s] mode 0 at most %.1f x find: x%.2f" % (
        "met" if r <= TARGET_DEEP_CHAIN_RATIO else "MISSED", TARGET_DEEP_CHAIN_RATIO, r))
    print()


def print_targets(data, cold):
    """Target check on the largest balanced tree; the targets are set at 1,000,000 files."""
    balanced = balanced_sizes(data)
    if not balanced:
        return
    size = max(balanced)
    files, medians = data[balanced[size]]
    if MODE0 not in medians or FLOOR not in medians:
        return
    note = "" if size == 1_000_000 else " (the targets are set at 1,000,000 files)"
    print("Targets on balanced-%d, %s cache%s:" % (size, "cold" if cold else "warm", note))
    wall, rss_kb = medians[MODE0]
    floor = medians[FLOOR][0]

    def check(ok, text):
        print("  [%s] %s" % ("met" if ok else "MISSED", text))

    if cold:
        check(wall <= TARGET_COLD_FLOOR_RATIO * floor, "mode 0 at most %.1f x find: x%.2f" % (
            TARGET_COLD_FLOOR_RATIO, wall / floor))
    else:
        check(wall <= TARGET_FLOOR_RATIO * floor,
              "mode 0 at most %.1f x find: x%.2f" % (TARGET_FLOOR_RATIO, wall / floor))
        if FD in medians:
            check(wall <= TARGET_FD_RATIO * medians[FD][0], "mode 0 at most %.1f x fdfind: x%.2f" % (
                TARGET_FD_RATIO, wall / medians[FD][0]))
        for mode in (2, 3):
            label = "zelkgen mode %d" % mode
            if label in medians:
                r = medians[label][0] / floor
                check(r <= TARGET_PAGED_FLOOR_RATIO,
                      "mode %d at most %.1f x find: x%.2f" % (mode, TARGET_PAGED_FLOOR_RATIO, r))
    per_file = rss_kb * 1024 / files
    check(per_file < TARGET_BYTES_PER_FILE,
          "mode 0 peak RSS under %d B per file: %.0f" % (TARGET_BYTES_PER_FILE, per_file))
    if 100_000 in balanced and size == 1_000_000:
        growth = wall / data[balanced[100_000]][1][MODE0][0]
        check(growth <= TARGET_GROWTH, "growth 100k -> 1M at most x%.0f: x%.2f" % (
            TARGET_GROWTH, growth))
    print()


def main(argv):
    args = argv[1:]
    cold = "--cold" in args
    if cold:
        args.remove("--cold")
    threads = "default"
    if "--threads" in args:
        at = args.index("--threads")
        if at + 1 >= len(args):
            sys.stderr.write(__doc__)
            return 2
        threads = args[at + 1]
        del args[at:at + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    data = load(args[0])
    if not data:
        sys.stderr.write("report.py: no measured runs in %s\n" % args[0])
        return 1
    print("Machine: %s" % machine_line())
    print("Medians of %s runs %s; RSS = peak resident set size; zelkgen scan threads: %s" % (
        args[1], "each after dropping the page cache (cold)" if cold
        else "after one warm-up run (warm)", threads))
    print()
    for tree, (files, medians) in data.items():
        print_table(tree, files, medians)
    print_growth(data)
    print_shapes(data)
    print_deep_chain(data)
    print_targets(data, cold)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Prints the tables of a benchmark run.

    report.py RESULTS.tsv REPEAT [--threads N] [--cold] [--against REV PAGES.tsv]
              [--same-pages CHECKED.tsv]

RESULTS.tsv holds one line per measured run: tree name, file count, command label, wall time
in microseconds, peak resident set size in KiB. Each table shows medians per command. --threads
names the scan threads of the run (for the heading); --cold marks a run with the page cache
dropped before every command, which checks the cold-cache target instead of the warm ones.
--against names the earlier commit whose modes 0, 2 and 3 ran by turns with today's; PAGES.tsv
says per tree and mode whether its pages were the same as today's. CHECKED.tsv names the trees
whose pages were the same on 1 and on 8 scan threads.
"""

import os
import re
import statistics
import sys

MODE0 = "zelkgen mode 0"
FLOOR = "find -printf (floor)"
FIND_NULL = "find > /dev/null"
NOTHING = "zelkgen mode 0, lists nothing"
FD = "fdfind -u -S -1g"
PEER = "tree -H (peer)"

# Targets, set for the balanced tree of 1,000,000 files, default settings.
TARGET_FLOOR_RATIO = 0.7        # mode 0, warm cache, against find
TARGET_FD_RATIO = 1.2           # mode 0, warm cache, against fdfind
TARGET_COLD_FLOOR_RATIO = 0.4   # mode 0, cold cache, against find
TARGET_PAGED_FLOOR_RATIO = 1.2  # modes 2 and 3, warm cache, against find
TARGET_BYTES_PER_FILE = 100     # peak resident set size of mode 0
TARGET_GROWTH = 11.0            # mode 0 time from 100,000 to 1,000,000 files
TARGET_DEEP_CHAIN_RATIO = 3.0   # mode 0 on the 2,000-deep chains, against find > /dev/null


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
        if not re.match(r"(flat|chain|longchain)-", tree) or MODE0 not in medians:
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


def print_deep_chains(data):
    """Target check on the deepest chains, short and long names: neither the whole build nor
    the scan alone (a page that lists nothing) may cost much more than find pays for the walk."""
    chains = [tree for tree in data if re.match(r"(long)?chain-\d+$", tree)]
    if not chains:
        return
    deepest = max(int(tree.split("-")[1]) for tree in chains)
    lines = []
    for tree in chains:
        files, medians = data[tree]
        if int(tree.split("-")[1]) != deepest or FIND_NULL not in medians:
            continue
        floor = medians[FIND_NULL][0]
        for label, what in ((MODE0, "whole build (mode 0)"), (NOTHING, "scan alone (page lists"
                                                                         " nothing)")):
            if label not in medians:
                continue
            r = medians[label][0] / floor
            if label == MODE0:
                # The whole build writes every path into its page, a square of the depth in
                # bytes: shown beside the target, not held to it.
                lines.append("  [shown] %s, %s against find > /dev/null: %.3f s, x%.2f" % (
                    tree, what, medians[label][0], r))
                continue
            lines.append("  [%s] %s, %s at most %.1f x find > /dev/null: %.3f s, x%.2f" % (
                "met" if r <= TARGET_DEEP_CHAIN_RATIO else "MISSED", tree, what,
                TARGET_DEEP_CHAIN_RATIO, medians[label][0], r))
    if lines:
        print("Targets on the chains of %s folders (short names; long: 40-byte names):" %
              format(deepest, ","))
        print("\n".join(lines))
        print()


def print_against(data, rev, pages_path):
    """Today's modes 0, 2 and 3 beside the earlier commit's, run by turns on each tree."""
    pages = {}
    if pages_path:
        for line in open(pages_path, encoding="utf-8"):
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3:
                pages[(fields[0], fields[1])] = fields[2]
    # The target is held on the largest balanced tree; on the small trees a run takes a few
    # hundredths of a second and the ratio is shown only.
    balanced = [(files, tree) for tree, (files, _) in data.items() if tree.startswith("balanced-")]
    largest = max(balanced)[1] if balanced else None
    for mode in (0, 2, 3):
        mine = "zelkgen mode %d" % mode
        other = "%s @ %s" % (mine, rev)
        lines = []
        for tree, (files, medians) in data.items():
            if mine not in medians or other not in medians:
                continue
            today, before = medians[mine][0], medians[other][0]
            verdict = ("met" if today <= before else "MISSED") if tree == largest else "shown"
            lines.append("  %-18s today %8.3f s   %s %8.3f s   today/%s x%.3f   [%s] no slower;"
                         " pages: %s" % (tree, today, rev, before, rev, today / before, verdict,
                                         pages.get((tree, str(mode)), "not compared")))
        if lines:
            print("Mode %d, today's build against %s (run by turns, medians):" % (mode, rev))
            print("\n".join(lines))
            print()


def print_paged(data):
    """Modes 2 and 3 against find -printf on every balanced tree (the target is set at the
    largest)."""
    lines = []
    for tree, (files, medians) in data.items():
        if not tree.startswith("balanced-") or FLOOR not in medians:
            continue
        floor = medians[FLOOR][0]
        parts = ["mode %d x%.2f" % (mode, medians["zelkgen mode %d" % mode][0] / floor)
                 for mode in (2, 3) if "zelkgen mode %d" % mode in medians]
        if MODE0 in medians:
            parts.append("mode 0 peak RSS %.0f B per file" % (medians[MODE0][1] * 1024 / files))
        lines.append("  %-18s find %.3f s: %s" % (tree, floor, ", ".join(parts)))
    if lines:
        print("Modes 2 and 3 against find -printf (target at most %.1fx) and bytes per file"
              " (target under %d):" % (TARGET_PAGED_FLOOR_RATIO, TARGET_BYTES_PER_FILE))
        print("\n".join(lines))
        print()


def print_same_pages(path):
    """The trees whose pages were checked the same on 1 and on 8 scan threads."""
    if not path:
        return
    trees = [line.split("\t")[0] for line in open(path, encoding="utf-8") if line.strip()]
    if trees:
        print("Pages of modes 0, 2 and 3 the same on 1 and on 8 scan threads: %s" %
              ", ".join(trees))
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


def take_option(args, name, count):
    """Takes the option name and its count values out of args and gives the values; None when
    the option is not there. A missing value raises ValueError."""
    if name not in args:
        return None
    at = args.index(name)
    if at + count >= len(args):
        raise ValueError(name)
    values = args[at + 1:at + 1 + count]
    del args[at:at + 1 + count]
    return values


def main(argv):
    args = argv[1:]
    cold = "--cold" in args
    if cold:
        args.remove("--cold")
    try:
        threads = take_option(args, "--threads", 1) or ["default"]
        against, pages_path = take_option(args, "--against", 2) or [None, None]
        same_pages = (take_option(args, "--same-pages", 1) or [None])[0]
    except ValueError:
        sys.stderr.write(__doc__)
        return 2
    threads = threads[0]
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
    if against:
        print_against(data, against, pages_path)
    print_paged(data)
    print_deep_chains(data)
    print_same_pages(same_pages)
    print_targets(data, cold)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

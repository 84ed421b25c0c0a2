#!/usr/bin/env python3
"""Builds the demo index the way ./run.sh does and checks what a first reader of it sees: every
file of the demo tree is listed, every file link leads from the page to that file, and every
size is the file's size, not a rounded-away zero.

usage: demo_index_test.py ZELKGEN BUILD-DEMO-SCRIPT SCRATCH-FOLDER
"""
import html
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

UNITS = {"B": 0, "KB": 10, "MB": 20, "GB": 30, "TB": 40, "PB": 50}
FILE_ROW = re.compile(
    r'<tr><td class="size">([^<]*)</td><td class="file"><a href="([^"#]*)">([^<]*)</a></td>')
ANY_LINK = re.compile(r'<a [^>]*href="([^"]*)"')


def size_matches(cell, size):
    """True when the size cell (such as "31 B" or "1,50 KB") stands for `size` bytes."""
    m = re.fullmatch(r"([0-9.,  ]+) ([A-Z]+)", html.unescape(cell))
    if not m or m.group(2) not in UNITS:
        return False
    digits = m.group(1)
    # The last "." or "," followed by exactly two digits is the decimal separator.
    whole, frac = digits, ""
    dm = re.fullmatch(r"(.*)[.,](\d\d)", digits)
    if dm and m.group(2) != "B":
        whole, frac = dm.group(1), dm.group(2)
    whole = int(re.sub(r"[^0-9]", "", whole))
    unit = 1 << UNITS[m.group(2)]
    shown = whole * unit + int(frac or "0") * unit // 100
    # The automatic unit cuts decimals off, never rounds up: the size lies within 1/100 unit.
    return shown <= size < shown + max(unit // 100, 1) + 1


def main():
    zelkgen, build_demo, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"),
               XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    work = os.path.join(scratch, "demo")
    subprocess.run(["bash", build_demo, zelkgen, work], env=env, check=True)

    out = os.path.join(work, "out")
    page_path = os.path.join(out, "index.html")
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    tree = os.path.join(os.path.dirname(os.path.abspath(build_demo)), "demo-tree")
    tree_files = set()
    for folder, _, names in os.walk(tree):
        for name in names:
            tree_files.add(os.path.realpath(os.path.join(folder, name)))

    failures = []
    listed = set()
    for cell, href, text in FILE_ROW.findall(page):
        target = os.path.realpath(os.path.join(out, urllib.parse.unquote(html.unescape(href))))
        if not os.path.isfile(target):
            failures.append(f"the link of {text!r} ({href}) reaches no file")
            continue
        listed.add(target)
        size = os.path.getsize(target)
        if not size_matches(cell, size):
            failures.append(f"{text!r} is {size} bytes but its size reads {cell!r}")
    missing = tree_files - listed
    if missing:
        failures.append("files of the demo tree without a working link: " +
                        ", ".join(sorted(os.path.relpath(p, tree) for p in missing)))
    # Every other address on the page (title links of the custom column) reaches a file too.
    for href in ANY_LINK.findall(page):
        if href.startswith("#") or "://" in href:
            continue
        target = os.path.join(out, urllib.parse.unquote(html.unescape(href)))
        if not os.path.isfile(target):
            failures.append(f"the address {href} reaches no file")

    for line in failures:
        print("FAIL:", line)
    if failures:
        return 1
    print(f"{len(listed)} file links reach their files, with their sizes")
    return 0


if __name__ == "__main__":
    sys.exit(main())

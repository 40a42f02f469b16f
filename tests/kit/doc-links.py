#!/usr/bin/env python3
"""Every page of a kit points only at what the kit holds.

    doc-links.py KIT-FOLDER

Checks each .md file below the folder: a relative link names a file of the
kit (and, with #anchor, a heading of that page); no page names a path of the
project's own tree (scripts/, src/, tests/, tools/, bench/, build/, dist/,
cmake/package/) or a page the kit leaves out. Prints one line per fault and
exits 1 when there is any."""
import os
import re
import sys

PROJECT_PATH = re.compile(r"`((?:scripts|src|tests|tools|bench|build|dist|cmake/package)/[^`]*)`")
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#+\s+(.*?)\s*$", re.M)
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def slug(heading):
    text = re.sub(r"[`*_]", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            text = FENCE.sub("", f.read())
        cache[path] = {slug(h) for h in HEADING.findall(text)}
    return cache[path]


def main():
    kit = os.path.abspath(sys.argv[1])
    faults = []
    for folder, _, files in os.walk(kit):
        for name in sorted(files):
            if not name.endswith(".md"):
                continue
            page = os.path.join(folder, name)
            shown = os.path.relpath(page, kit)
            with open(page, encoding="utf-8") as f:
                text = f.read()
            for m in PROJECT_PATH.finditer(text):
                faults.append(f"{shown}: names {m.group(1)}, which is not in the kit")
            if "architecture.md" in text:
                faults.append(f"{shown}: names architecture.md, which is not in the kit")
            for m in LINK.finditer(FENCE.sub("", text)):
                target = m.group(1)
                if re.match(r"[a-z]+:", target):
                    continue
                file_part, _, anchor = target.partition("#")
                dest = os.path.normpath(os.path.join(folder, file_part)) if file_part else page
                if not dest.startswith(kit + os.sep) or not os.path.exists(dest):
                    faults.append(f"{shown}: links to {target}, which is not in the kit")
                elif anchor and dest.endswith(".md") and anchor not in anchors(dest):
                    faults.append(f"{shown}: links to {target}, a heading that page does not have")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Keeps the reference (docs/api/*.md) true to the library.

  reference.py check <docs-dir> <def-file>
      every export named in the .def file has a section "### Name" in the
      reference, every such section names an export, and the links between
      the pages lead to pages and sections that exist.
  reference.py extract <docs-dir> <out-dir>
      writes each C example of the reference to <out-dir> as a file of its
      own and prints one line per file: "<kind> <path>". A block marked
      ```c is a fragment and is compiled inside a function that has a
      TevHandle h; a block that has its own #include lines is a whole file
      ("program" when it has main, else "unit"); ```c road marks the program
      that the Wine suite runs.
"""
import pathlib
import re
import sys

FRAGMENT_HEAD = """#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "tevapi.h"
#include "tevapi_text.h"
int {name}(TevHandle h);
int {name}(TevHandle h) {{
  (void)h;
"""
FRAGMENT_TAIL = "\n  return 0;\n}\n"


def pages(docs):
    return sorted(pathlib.Path(docs).glob("*.md"))


def exports(def_file):
    names = []
    in_exports = False
    for line in pathlib.Path(def_file).read_text().splitlines():
        if line.strip() == "EXPORTS":
            in_exports = True
        elif in_exports and line.strip():
            names.append(re.split(r"[\s=@]", line.strip())[0])
    return names


def check(docs, def_file):
    sections = {}
    for page in pages(docs):
        for line in page.read_text().splitlines():
            m = re.match(r"^### `?(\w+)`?\s*$", line)
            if m and (m.group(1).startswith("Tev") or m.group(1) in ("LibMain", "WEP")):
                sections.setdefault(m.group(1), []).append(page.name)
    names = exports(def_file)
    problems = [f"{n}: no section in the reference" for n in names if n not in sections]
    problems += [f"{n}: section in {', '.join(p)} names no export" for n, p in sections.items() if n not in names]
    problems += [f"{n}: more than one section ({', '.join(p)})" for n, p in sections.items() if len(p) > 1]
    problems += broken_links(docs)
    for p in problems:
        print("FAIL ", p)
    print(f"reference: {len(names)} exports, {len(problems)} problems")
    return 1 if problems else 0


def anchor(heading):
    """The anchor that GitHub gives a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def broken_links(docs):
    """Links between the reference's pages that lead nowhere."""
    anchors = {}
    for page in pages(docs):
        anchors[page.name] = {anchor(m.group(1)) for m in re.finditer(r"^#+ (.*)$", page.read_text(), re.M)}
    problems = []
    for page in pages(docs):
        for target in re.findall(r"\]\(([^)\s]+)\)", page.read_text()):
            if re.match(r"^[a-z]+:", target):
                continue
            name, _, frag = target.partition("#")
            name = name or page.name
            if "/" in name or not name.endswith(".md"):
                continue  # outside the reference
            if name not in anchors:
                problems.append(f"{page.name}: link to a missing page {target}")
            elif frag and frag not in anchors[name]:
                problems.append(f"{page.name}: link to a missing section {target}")
    return problems


def blocks(page):
    info, lines = None, []
    for line in page.read_text().splitlines():
        if info is None:
            m = re.match(r"^```(c[^`]*)$", line.strip())
            if m and m.group(1).split()[0] == "c":
                info, lines = m.group(1).split(), []
        elif line.strip() == "```":
            yield info, "\n".join(lines) + "\n"
            info = None
        else:
            lines.append(line)


def extract(docs, out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.c"):
        old.unlink()
    for page in pages(docs):
        for n, (info, text) in enumerate(blocks(page), 1):
            name = f"{page.stem.replace('-', '_')}_{n}"
            if "road" in info[1:]:
                kind = "road"
            elif re.search(r"^#include", text, re.M):
                kind = "program" if re.search(r"\bmain\s*\(", text) else "unit"
            else:
                kind = "fragment"
                body = "".join("  " + l if l.strip() else l for l in text.splitlines(True))
                text = FRAGMENT_HEAD.format(name=f"example_{name}") + body + FRAGMENT_TAIL
            path = out / f"{name}.c"
            path.write_text(f"/* From docs/api/{page.name}, example {n}. */\n" + text)
            print(kind, path)
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 4 and sys.argv[1] == "extract":
        sys.exit(extract(sys.argv[2], sys.argv[3]))
    print(__doc__)
    sys.exit(2)

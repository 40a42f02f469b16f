#!/usr/bin/env python3
"""Pages that restate the code, held to it.

  doc-sync.py ROOT

- docs/automation.md names every member of every interface of
  src/automation/tevauto.idl in its object's section, and each member its
  tables list is one of that section's interfaces;
- docs/tools.md names every option of each tool under tools/ in the tool's
  section, and every option a section names is one of its tool's (or of the
  tool named right before it, as in "driversim --save");
- docs/support-trace.md writes what the trace writes: every "error N, name"
  it quotes is a row of the trace's table of error names (src/trace/
  moments.cpp), and names every row; every result code "TEV_X (N)" has the
  number of include/tevapi.h; every "reason N: words" is TEV_LOCK_'s N in
  the words of TevLockFailureText (include/tevapi_text.h);
- no page spells out how many rows the driver table has (it is
  contract::kSupportedDriverRows, and pages send the reader there).

Prints one line per difference and exits 1 when there is any.
"""
import glob
import os
import re
import sys


def idl_members(idl_text):
    """{interface name without ITev: [member names]}; hidden members left out."""
    members = {}
    for m in re.finditer(r"interface ITev(\w+) : IDispatch \{(.*?)\n  \};", idl_text, re.S):
        names = set()
        for line in m.group(2).splitlines():
            if "restricted" in line or "hidden" in line:
                continue
            found = re.search(r"HRESULT (\w+)\(", line)
            if found:
                names.add(found.group(1))
        members[m.group(1)] = names
    return members


def sections(text, level):
    """[(heading, body)] of the headings of one level."""
    marks = [(m.start(), m.group(1)) for m in re.finditer(r"^%s (.+)$" % ("#" * level), text, re.M)]
    return [(head, text[pos:marks[k + 1][0] if k + 1 < len(marks) else len(text)])
            for k, (pos, head) in enumerate(marks)]


# Table entries that are ways of using an object, not members of it.
NOT_MEMBERS = {"For Each", "Enumerator", "new Enumerator(…)"}


def check_automation(root):
    problems = []
    members = idl_members(open(os.path.join(root, "src/automation/tevauto.idl")).read())
    page = open(os.path.join(root, "docs/automation.md")).read()
    owners = {}
    for head, body in sections(page, 2):
        objects = [name for name in members if re.search(r"\b%s\b" % name, head)]
        if not objects:
            continue
        named = set(re.findall(r"`(\w+)[`(]", body))
        for obj in objects:
            owners[obj] = head
            for member in sorted(members[obj] - named):
                problems.append("automation.md, \"%s\": %s.%s is not named" % (head, obj, member))
        known = set().union(*(members[obj] for obj in objects))
        for line in body.splitlines():
            if not line.startswith("| `"):
                continue
            for item in re.findall(r"`([^`]+)`", line.split("|")[1]):
                name = re.match(r"[\w ]+", item)
                if item in NOT_MEMBERS or not name:
                    continue
                name = name.group(0).strip()
                if name not in known and name not in members:
                    problems.append("automation.md, \"%s\": `%s` is no member of %s" % (head, item, ", ".join(objects)))
    for obj in sorted(set(members) - set(owners)):
        problems.append("automation.md: no section names %s" % obj)
    return problems


def tool_options(root, tool):
    options = set()
    for path in glob.glob(os.path.join(root, "tools", tool, "*.cpp")) + glob.glob(os.path.join(root, "tools", tool, "*.h")):
        options |= set(re.findall(r'"(--[a-z][a-z0-9-]*)', open(path).read()))
    return options


def check_tools(root):
    problems = []
    page = open(os.path.join(root, "docs/tools.md")).read()
    first = re.search(r"^## ", page, re.M)
    shared = set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", page[:first.start()] if first else ""))
    tools = [head for head, _ in sections(page, 2)]
    for tool, body in sections(page, 2):
        code = tool_options(root, tool)
        if not code:
            problems.append("tools.md: \"## %s\" is no tool of tools/" % tool)
            continue
        named = set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", body))
        borrowed = {opt for other, opt in re.findall(r"\b(\w+) (--[a-z][a-z0-9-]*)", body) if other in tools and other != tool}
        for option in sorted(code - named - shared):
            problems.append("tools.md, %s: %s is not named" % (tool, option))
        for option in sorted(named - code - borrowed):
            problems.append("tools.md, %s: %s is no option of %s" % (tool, option, tool))
    return problems


def header_numbers(root):
    """{TEV_ name: number} of include/tevapi.h."""
    text = open(os.path.join(root, "include/tevapi.h")).read()
    return {m.group(1): int(m.group(2)) for m in
            re.finditer(r"^#define (TEV_\w+) \(?(-?\d+)U?L?\)?", text, re.M)}


def seam_errors(root):
    """{kError name: number} of the platform seam."""
    text = open(os.path.join(root, "src/platform/os.h")).read()
    return {m.group(1): int(m.group(2)) for m in
            re.finditer(r"constexpr uint32_t (kError\w+) = (\d+);", text)}


def check_trace(root):
    problems = []
    page = open(os.path.join(root, "docs/support-trace.md")).read()
    page_flat = re.sub(r"\s+", " ", page)
    code = open(os.path.join(root, "src/trace/moments.cpp")).read()
    numbers = seam_errors(root)
    names = {}
    for const, words in re.findall(r"\{os::(kError\w+), \"([^\"]+)\"\}", code):
        if const not in numbers:
            problems.append("moments.cpp: kErrorNames names os::%s, which os.h does not define" % const)
            continue
        names[numbers[const]] = words
    if not names:
        problems.append("moments.cpp: no table of error names found")
    for n, words in sorted(names.items()):
        if "error %d, %s" % (n, words) not in page_flat:
            problems.append("support-trace.md: the trace's \"error %d, %s\" is not named" % (n, words))
    for n, words in re.findall(r"error (\d+), ([a-z][a-z ]*[a-z])", page_flat):
        n = int(n)
        if n not in names:
            problems.append("support-trace.md: \"error %d, %s\": the trace names error %d no way" % (n, words, n))
        elif not words.startswith(names[n]):
            problems.append("support-trace.md: \"error %d, %s\": the trace writes \"error %d, %s\"" % (n, words, n, names[n]))
    defined = header_numbers(root)
    for name, n in re.findall(r"\b(TEV_(?:OK|ERR_\w+)) \((-?\d+)\)", page_flat):
        if defined.get(name) != int(n):
            problems.append("support-trace.md: %s (%s), but tevapi.h makes it %s" % (name, n, defined.get(name)))
    text_h = open(os.path.join(root, "include/tevapi_text.h")).read()
    lock_fn = re.search(r"TevLockFailureText\(.*?\n\}", text_h, re.S).group(0)
    reasons = {}
    for name, words in re.findall(r'case (TEV_LOCK_\w+):\s*return ((?:"(?:[^"\\]|\\.)*"\s*)+);', lock_fn):
        reasons[defined.get(name)] = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', words)).replace('\\"', '"')
    for n, words in re.findall(r"reason (\d+): ([^`|]+?)(?: in \d|`|$)", page_flat):
        n = int(n)
        if reasons.get(n) != words.strip():
            problems.append("support-trace.md: \"reason %d: %s\", but TevLockFailureText(%d) says \"%s\"" % (n, words.strip(), n, reasons.get(n)))
    return problems


def pages(root):
    found = [os.path.join(root, "README.md")]
    for folder in ("docs", "dist", "examples"):
        found += glob.glob(os.path.join(root, folder, "**", "*.md"), recursive=True)
    return [p for p in found if os.path.isfile(p)]


def check_driver_rows(root):
    """A page that says how many rows the table has goes stale with the table."""
    text = open(os.path.join(root, "src/contract/driver_table.h")).read()
    rows = re.search(r"kSupportedDriverRows = (\d+);", text).group(1)
    problems = []
    for path in pages(root):
        for k, line in enumerate(open(path, encoding="utf-8"), 1):
            if re.search(r"(?<![\d.])%s(?![\d.])" % rows, line) and re.search(r"\b(rows?|drivers?|table)\b", line, re.I):
                problems.append("%s:%d: spells out the driver table's %s rows" % (os.path.relpath(path, root), k, rows))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2])
        return 2
    root = sys.argv[1]
    problems = check_automation(root) + check_tools(root) + check_trace(root) + check_driver_rows(root)
    for p in problems:
        print(p)
    print("doc-sync: %d differences" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

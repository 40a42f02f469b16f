#!/usr/bin/env python3
"""Pages that restate the code, held to it.

  doc-sync.py ROOT

- docs/automation.md names every member of every interface of
  src/automation/tevauto.idl in its object's section, and each member its
  tables list is one of that section's interfaces;
- docs/tools.md names every option of each tool under tools/ in the tool's
  section, and every option a section names is one of its tool's (or of the
  tool named right before it, as in "driversim --save").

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


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2])
        return 2
    problems = check_automation(sys.argv[1]) + check_tools(sys.argv[1])
    for p in problems:
        print(p)
    print("doc-sync: %d differences" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

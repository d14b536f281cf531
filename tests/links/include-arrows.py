#!/usr/bin/env python3
"""The linker proves which core library uses which, but not which headers a folder includes.

Fails when a folder of the core includes a header of a core folder its library does not link
(ARROWS: one line per library, "name: linked;libraries"), or when headers anywhere in the tree
include each other in a circle.
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def main(root, arrows_file):
    root = Path(root)
    uses = {}
    for line in Path(arrows_file).read_text().splitlines():
        name, _, linked = line.partition(":")
        uses[name.strip()] = {l.strip().removeprefix("vantrel_") for l in linked.split(";")}
    faults = []
    for folder, linked in sorted(uses.items()):
        for source in sorted((root / "links" / folder).rglob("*")):
            if source.suffix not in (".h", ".cpp", ".inc"):
                continue
            for included in includes(source):
                parts = included.split("/")
                if len(parts) < 3 or parts[0] != "links":
                    continue
                if parts[1] != folder and parts[1] not in linked:
                    faults.append(f"{source.relative_to(root)} includes {included}, but "
                                  f"vantrel_{folder} does not use vantrel_{parts[1]}")
    headers = {}
    for header in root.rglob("*.h"):
        relative = header.relative_to(root).as_posix()
        if relative.startswith(("build/", ".git/")):
            continue
        headers[relative] = [i for i in includes(header)]
    state = {}

    def visit(header, trail):
        state[header] = "open"
        for included in headers.get(header, []):
            if included not in headers:
                continue
            if state.get(included) == "open":
                faults.append("headers in a circle: " +
                              " -> ".join(trail[trail.index(included):] + [included]))
            elif included not in state:
                visit(included, trail + [included])
        state[header] = "done"

    for header in sorted(headers):
        if header not in state:
            visit(header, [header])
    for fault in faults:
        print(fault)
    print(f"{len(uses)} core libraries, {len(headers)} headers: "
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

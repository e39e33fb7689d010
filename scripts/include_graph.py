#!/usr/bin/env python3
"""Prints the edges between the host's folders read from `#include "host/..."`
lines, and fails (exit 1) when they form a cycle.

A folder is a directory under host/ holding sources; host/platform/linux is a
folder of its own, apart from host/platform. Tests and test helpers count: a
test that reaches into a higher folder is a dependency like any other.

    scripts/include_graph.py [--edges] [ROOT]
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"(host/[^"]+)"', re.M)
SOURCES = {".cc", ".h", ".inc"}


def folder_of(path: str) -> str:
    parts = Path(path).parent.parts
    # Test helpers (host/x/testing) belong to the folder they help.
    if parts and parts[-1] == "testing" and len(parts) > 2:
        parts = parts[:-1]
    return "/".join(parts)


def edges(root: Path) -> dict[tuple[str, str], list[str]]:
    found: dict[tuple[str, str], list[str]] = {}
    for source in sorted((root / "host").rglob("*")):
        if source.suffix not in SOURCES or not source.is_file():
            continue
        rel = source.relative_to(root).as_posix()
        here = folder_of(rel)
        for included in INCLUDE.findall(source.read_text(errors="replace")):
            there = folder_of(included)
            if there != here:
                found.setdefault((here, there), []).append(f"{rel} -> {included}")
    return found


def cycle(graph: dict[str, set[str]]) -> list[str] | None:
    state: dict[str, int] = {}
    stack: list[str] = []

    def visit(node: str) -> list[str] | None:
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main() -> int:
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    verbose = "--edges" in sys.argv
    root = Path(args[0]) if args else Path(__file__).resolve().parent.parent
    found = edges(root)
    graph: dict[str, set[str]] = {}
    for (here, there), why in sorted(found.items()):
        graph.setdefault(here, set()).add(there)
        print(f"{here} -> {there}")
        if verbose:
            for line in why:
                print(f"    {line}")
    loop = cycle(graph)
    if loop:
        print("cycle: " + " -> ".join(loop), file=sys.stderr)
        for a, b in zip(loop, loop[1:]):
            for line in found[(a, b)]:
                print(f"    {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

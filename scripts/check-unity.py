#!/usr/bin/env python3
"""Finds the sources that cannot share a unity batch with the rest of their target.

Compiles all sources of a target that cmake/Unity.cmake does not keep out as one
translation unit (-fsyntax-only), in the order the target lists them, and prints
each source the compiler rejects there: a name it declares clashes with one
declared by a source before it. Add the printed sources to CV_UNITY_SKIP.

Usage: scripts/check-unity.py BUILD_DIR TARGET...
BUILD_DIR is a configured build without unity batches (the debug preset), whose
compile_commands.json names every source.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def skip_list():
    text = open(os.path.join(root, "cmake", "Unity.cmake")).read()
    body = re.search(r"set\(CV_UNITY_SKIP(.*?)\)", text, re.S).group(1)
    return set(body.split())


def check(build, target, skip):
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    entries = [e for e in entries if f"CMakeFiles/{target}.dir/" in e["command"] and "_autogen" not in e["file"]]
    if not entries:
        print(f"{target}: no sources in {build}/compile_commands.json", file=sys.stderr)
        return 2
    files = [e["file"] for e in entries
             if os.path.relpath(e["file"], root) not in skip and "/.rcc/" not in e["file"]]
    args, words, i = [], shlex.split(entries[0]["command"]), 0
    while i < len(words):
        if words[i] in ("-o", "-c", "-MF", "-MT"):
            i += 2
            continue
        if words[i] != "-MD":
            args.append(words[i])
        i += 1
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as tu:
        tu.write("".join(f'#include "{f}"\n' for f in files))
    run = subprocess.run(args + ["-fsyntax-only", "-fmax-errors=0", tu.name], cwd=entries[0]["directory"],
                         capture_output=True, text=True)
    os.unlink(tu.name)
    # An error may stand in a header; the include chain gcc prints before it
    # names the line of the unit, and so the source, that brought it in.
    rejected, source = set(), None
    unit = re.escape(tu.name)
    for line in run.stderr.splitlines():
        m = re.search(unit + r":(\d+)", line)
        if m:
            source = files[int(m.group(1)) - 1]
        m = re.match(r"^(/[^:]+):\d+:\d+: (fatal )?error:", line)
        if m:
            where = m.group(1)
            rejected.add(where if where in files else source or where)
    rejected = sorted(os.path.relpath(f, root) for f in rejected)
    if os.environ.get("CV_UNITY_VERBOSE"):
        print(run.stderr, file=sys.stderr)
    for f in rejected:
        print(f)
    print(f"{target}: {len(files)} sources in one unit, {len(rejected)} rejected", file=sys.stderr)
    return 1 if rejected else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    skip = skip_list()
    sys.exit(max(check(sys.argv[1], t, skip) for t in sys.argv[2:]))

#!/usr/bin/env python3
"""Checks, or plans, the unity batches of the targets.

cmake/Unity.cmake sorts a target's sources into layers: layer 0 holds every
source it does not name, layer N the sources of CV_UNITY_LAYER<N>, and
CV_UNITY_SKIP the sources compiled one at a time. The batches of a layer are
cut from it in source order, so every layer must compile as one translation
unit: no two of its sources declare a file-local helper, constant or alias of
the same name.

    scripts/check-unity.py BUILD_DIR TARGET...
        compiles each layer of each target as one unit (-fsyntax-only) and
        prints every source the compiler rejects there.
    scripts/check-unity.py --plan BUILD_DIR TARGET...
        sorts the targets' sources into layers anew: a source rejected by a
        layer moves to the next; what the last layer rejects is skipped.
        Rewrites the lists of cmake/Unity.cmake.

BUILD_DIR is a configured build without unity batches (the debug preset), whose
compile_commands.json names every source. CV_UNITY_VERBOSE=1 prints the
compiler's messages.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
unity_cmake = os.path.join(root, "cmake", "Unity.cmake")
LAYERS = 3


def read_lists():
    text = open(unity_cmake).read()
    lists = {}
    for name in ["CV_UNITY_SKIP"] + [f"CV_UNITY_LAYER{n}" for n in range(1, LAYERS + 1)]:
        m = re.search(r"set\(" + name + r"\b(.*?)\)", text, re.S)
        lists[name] = m.group(1).split() if m else []
    return lists


def write_lists(lists):
    text = open(unity_cmake).read()
    for name, items in lists.items():
        body = "".join(f"\n  {i}" for i in sorted(set(items)))
        text = re.sub(r"set\(" + name + r"\b.*?\)", lambda _: f"set({name}{body}\n)", text, count=1, flags=re.S)
    open(unity_cmake, "w").write(text)


def target_entries(build, target):
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    entries = [e for e in entries if f"CMakeFiles/{target}.dir/" in e["command"] and "_autogen" not in e["file"]
               and "/.rcc/" not in e["file"]]
    if not entries:
        print(f"{target}: no sources in {build}/compile_commands.json", file=sys.stderr)
    return entries


def rejected_by(entries, files):
    """The sources of files (absolute paths, in order) that do not compile
    after the ones before them in one unit."""
    if len(files) < 2:
        return []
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
    if os.environ.get("CV_UNITY_VERBOSE"):
        print(run.stderr, file=sys.stderr)
    return sorted(rejected)


def rel(f):
    return os.path.relpath(f, root)


def layers_of(entries, lists):
    files = [e["file"] for e in entries]
    named = {f for n, items in lists.items() for f in items}
    layers = [[f for f in files if rel(f) not in named]]
    for n in range(1, LAYERS + 1):
        layers.append([f for f in files if rel(f) in lists[f"CV_UNITY_LAYER{n}"]])
    return layers


def check(build, target, lists):
    entries = target_entries(build, target)
    if not entries:
        return 2
    status = 0
    for n, layer in enumerate(layers_of(entries, lists)):
        rejected = rejected_by(entries, layer)
        for f in rejected:
            print(rel(f))
        if layer:
            print(f"{target}: layer {n}, {len(layer)} sources, {len(rejected)} rejected", file=sys.stderr)
        status = status or (1 if rejected else 0)
    return status


def plan(build, target, lists):
    entries = target_entries(build, target)
    if not entries:
        return 2
    # Layer 0 stays as it is; the sources of the later layers and the
    # skipped ones are sorted anew.
    first = layers_of(entries, lists)[0]
    files = [e["file"] for e in entries]
    mine = {rel(f) for f in files}
    for items in lists.values():
        items[:] = [i for i in items if i not in mine]
    layer = [f for f in files if f not in first]
    if rejected_by(entries, first):
        print(f"{target}: layer 0 does not compile as one unit; check it first", file=sys.stderr)
        return 1
    for n in range(1, LAYERS + 1):
        rejected = rejected_by(entries, layer)
        # A source another one needs before it (a fatal error) would reject
        # the rest of the layer: reject until the layer compiles.
        while rejected and len(rejected) < len(layer):
            kept = [f for f in layer if f not in rejected]
            again = rejected_by(entries, kept)
            if not again:
                break
            rejected += again
        kept = [f for f in layer if f not in rejected]
        lists[f"CV_UNITY_LAYER{n}"] += [rel(f) for f in kept]
        print(f"{target}: layer {n}, {len(kept)} sources", file=sys.stderr)
        layer = rejected
        if not layer:
            break
    lists["CV_UNITY_SKIP"] += [rel(f) for f in layer]
    print(f"{target}: {len(layer)} compiled alone", file=sys.stderr)
    return 0


if __name__ == "__main__":
    argv = sys.argv[1:]
    planning = argv[:1] == ["--plan"]
    if planning:
        argv = argv[1:]
    if len(argv) < 2:
        sys.exit(__doc__)
    lists = read_lists()
    if planning:
        status = max(plan(argv[0], t, lists) for t in argv[1:])
        if os.environ.get("CV_UNITY_PLAN_JSON"):
            json.dump(lists, open(os.environ["CV_UNITY_PLAN_JSON"], "w"))
        else:
            write_lists(lists)
        sys.exit(status)
    sys.exit(max(check(argv[0], t, lists) for t in argv[1:]))

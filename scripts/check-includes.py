#!/usr/bin/env python3
"""Checks that every file includes what it uses.

    scripts/check-includes.py [--all] BUILD_DIR [BUILD_DIR...]

BUILD_DIR is a configured build whose compile_commands.json names the
sources of its targets: the release preset (no unity batches, no
precompiled headers), and the check preset, whose test sources compile one
at a time with only GoogleTest's header precompiled. After those builds
compiled what they build, this compiles alone, with -fsyntax-only and the
flags of its own target:
- every source whose object no build made alone (the tools, sources of a
  unity batch), so that no neighbour in a batch or a precompiled header
  supplies a declaration it lacks;
- every header of src/ and tests/ that no source compiled alone and
  without a precompiled header includes first, as the only include of a
  unit, with the flags of its own source, else of a source that includes
  it, else of a source in its own folder (or the nearest folder above with
  one); a header such a source includes first is compiled alone with it.
Headers no source of these builds reaches (another platform's) are left to
the build that compiles them. --all compiles every source alone, whether
a build made its object or not. CV_INCLUDES_CXX names another compiler
to check with. Prints each file that fails with the compiler's
first messages; exits 1 when any fails. CV_INCLUDES_JOBS sets the parallel
jobs (default: the processor count).
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def load_commands(build_dir):
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    result = []
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        result.append((os.path.normpath(e["file"]), e["directory"], args))
    return result


def strip_output(args, source):
    """The command's arguments without its output, its source, -c and a
    precompiled header it forces in."""
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-include"):
            skip = True
            continue
        if a == "-c" or a == "-Winvalid-pch" or os.path.normpath(a) == source:
            continue
        out.append(a)
    return out


def forces_header(args):
    """Whether the command forces a header in (a precompiled one) before the source."""
    return "-include" in args


def object_of(args):
    for i, a in enumerate(args):
        if a == "-o" and i + 1 < len(args):
            return args[i + 1]
    return None


def first_include(source, directory, args):
    """The header a source includes first, resolved as the compiler would, or None."""
    try:
        with open(source, errors="replace") as f:
            for line in f:
                line = line.strip()
                if line.startswith("#include"):
                    name = line[len("#include"):].strip()
                    if not name.startswith('"'):
                        return None
                    name = name.strip('"')
                    dirs = [os.path.dirname(source)]
                    dirs += [os.path.join(directory, a[2:]) for a in args if a.startswith("-I") and len(a) > 2]
                    for d in dirs:
                        path = os.path.normpath(os.path.join(d, name))
                        if os.path.isfile(path):
                            return path
                    return None
    except OSError:
        pass
    return None


def quoted_includes(source, directory, args):
    """The headers a source includes with quotes, resolved as the compiler would."""
    found = []
    dirs = [os.path.dirname(source)]
    dirs += [os.path.join(directory, a[2:]) for a in args if a.startswith("-I") and len(a) > 2]
    try:
        with open(source, errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line.startswith("#include"):
                    continue
                name = line[len("#include"):].strip()
                if not name.startswith('"'):
                    continue
                name = name.strip('"')
                for d in dirs:
                    path = os.path.normpath(os.path.join(d, name))
                    if os.path.isfile(path):
                        found.append(path)
                        break
    except OSError:
        pass
    return found


def includes_moc(source):
    try:
        with open(source, errors="replace") as f:
            return any(l.startswith("#include") and '.moc"' in l for l in f)
    except OSError:
        return False


# The build's own compiler checks, unless CV_INCLUDES_CXX names another.
CHECKER = os.environ.get("CV_INCLUDES_CXX")


def run(job):
    label, directory, args, stdin_text = job
    if CHECKER:
        args = [CHECKER] + args[1:]
    p = subprocess.run(args + ["-fsyntax-only"], cwd=directory, input=stdin_text, capture_output=True, text=True)
    if p.returncode == 0:
        return None
    lines = [l for l in p.stderr.splitlines() if "error" in l][:4] or p.stderr.splitlines()[:4]
    return label + "\n    " + "\n    ".join(lines)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    every_source = "--all" in sys.argv
    if every_source:
        sys.argv.remove("--all")
    # The tree whose builds these are: the one the command runs in.
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True).stdout.strip()
    jobs = []
    folder_flags = {}
    own_flags = {}
    includer_flags = {}
    entries = []
    # Sources a build compiled alone, and those of them it compiled alone
    # with nothing forced in before their own includes.
    compiled_alone, compiled_plain = set(), set()
    for build_dir in sys.argv[1:]:
        for source, directory, args in load_commands(build_dir):
            if not source.startswith(root + os.sep) or source.startswith(os.path.join(root, "build") + os.sep):
                continue  # generated sources, unity batches
            entries.append((source, directory, args))
            obj = object_of(args)
            if obj and os.path.exists(os.path.join(directory, obj)):
                compiled_alone.add(source)
                if not forces_header(args):
                    compiled_plain.add(source)
    queued = set()
    firsts = {}
    for source, directory, args in entries:
        rel = os.path.relpath(source, root)
        flags = strip_output(args, source)
        first = first_include(source, directory, args)
        if first:
            firsts[source] = os.path.relpath(first, root)
        # A header is compiled with the flags of a source that includes it:
        # that target's include paths are the ones it was written for.
        for header in quoted_includes(source, directory, args):
            includer_flags.setdefault(os.path.relpath(header, root), (directory, flags))
        # A header takes the flags of its own source, else of the folder's
        # source with the most flags (the Qt targets' rather than the portable ones').
        own_flags.setdefault(os.path.splitext(rel)[0], (directory, flags))
        folder = os.path.dirname(rel)
        if folder not in folder_flags or len(flags) > len(folder_flags[folder][1]):
            folder_flags[folder] = (directory, flags)
        if (not every_source and source in compiled_alone) or source in queued:
            continue  # a build compiled it alone
        if includes_moc(source):
            continue  # needs the moc output its target's build makes
        queued.add(source)
        jobs.append((rel, directory, flags + [source], None))
    # A header that a source compiled alone includes first compiles alone with
    # it; not when a precompiled header came in before it.
    proven = {firsts[s] for s in compiled_plain | queued if s in firsts}
    sources = len(jobs)

    headers = subprocess.run(["git", "ls-files", "--", "src/*.h", "tests/*.h"], cwd=root, capture_output=True,
                             text=True).stdout.split()
    unreached = 0
    for rel in headers:
        if rel in proven:
            continue
        folder = os.path.dirname(rel)
        # A folder of headers only takes the flags of the folder above; a
        # folder whose sources these builds do not compile is another build's.
        own_sources = any(n.endswith(".cpp") for n in os.listdir(os.path.join(root, folder)))
        while folder and folder not in folder_flags and not own_sources:
            folder = os.path.dirname(folder)
        if folder not in folder_flags:
            unreached += 1
            continue
        directory, flags = own_flags.get(os.path.splitext(rel)[0]) or includer_flags.get(rel) or folder_flags[folder]
        jobs.append((rel, directory, flags + ["-x", "c++", "-"], '#include "%s"\n' % os.path.join(root, rel)))

    workers = int(os.environ.get("CV_INCLUDES_JOBS", os.cpu_count() or 2))
    with ThreadPoolExecutor(max_workers=workers) as pool:
        failures = [f for f in pool.map(run, jobs) if f]
    for f in failures:
        print("FAIL " + f)
    print("includes: %d sources and %d headers compiled alone (%d headers are first includes), %d failed%s" %
          (sources, len(jobs) - sources, len(proven), len(failures),
           ", %d headers left to another platform's build" % unreached if unreached else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

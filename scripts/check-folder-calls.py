#!/usr/bin/env python3
"""Finds the calls of a lower folder into a higher one that an include does
not show: a function or member function declared in a folder's header but
defined in a source of a folder above it or beside it, so that its callers
below run the code above. (A class of a folder above can only be named
below, through a forward declaration, not called: that needs its header.)

Usage: check-folder-calls.py ROOT ORDER
ROOT holds one folder a level of ORDER ("services < libraries < palettes,
help < dialogs < shell"); prints one line a finding, exits 1 when there is one.
"""
import os
import re
import sys

SOURCE = (".h", ".hpp", ".cpp", ".cc")
HEADER = (".h", ".hpp")


def ranks(order):
    result = {}
    for i, level in enumerate(order.split("<")):
        for name in level.split(","):
            result[name.strip()] = i
    return result


def bare(text):
    """The text without comments, strings and character literals; lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def lines_of(text):
    return [line for line in text.split("\n") if not line.lstrip().startswith("#")]


NAMESPACE = re.compile(r"\bnamespace\s*([\w:]*)\s*$")
CLASS = re.compile(r"\b(class|struct|union|enum)\b")
HEAD = re.compile(r"(~?[A-Za-z_][\w]*(?:\s*::\s*~?[A-Za-z_]\w*)*)\s*\($")


def blocks(text):
    """Yields (namespaces, statement, ends) for each statement at namespace
    level: ends is ';' for a declaration, '{' for a block that opens there."""
    stack = []  # 'ns:NAME', 'class', 'other'
    start = 0
    depth_paren = 0
    for i, c in enumerate(text):
        if c == "(":
            depth_paren += 1
        elif c == ")":
            depth_paren = max(0, depth_paren - 1)
        if depth_paren:
            continue
        if c in ";{}":
            statement = " ".join(text[start:i].split())
            at_namespace_level = all(s.startswith("ns:") for s in stack)
            if c == "{":
                m = NAMESPACE.search(statement)
                if m and (statement.startswith("namespace") or statement.startswith("inline namespace")):
                    stack.append("ns:" + m.group(1))
                elif CLASS.search(statement) and "(" not in statement:
                    stack.append("class")
                    if at_namespace_level:
                        yield [s[3:] for s in stack[:-1]], statement, "class"
                else:
                    if at_namespace_level:
                        yield [s[3:] for s in stack], statement, "{"
                    stack.append("other")
            elif c == ";":
                if at_namespace_level:
                    yield [s[3:] for s in stack], statement, ";"
            else:
                if stack:
                    stack.pop()
            start = i + 1


def function_name(statement):
    """The (possibly qualified) name a function head or declaration names."""
    if "=" in statement.split("(", 1)[0] or statement.startswith(("using ", "typedef ", "friend ", "return ")):
        return None
    cut = statement.find("(")
    if cut <= 0:
        return None
    m = HEAD.search(statement[: cut + 1])
    if not m:
        return None
    name = re.sub(r"\s+", "", m.group(1))
    if name.split("::")[-1] in ("if", "for", "while", "switch", "sizeof", "decltype", "alignas", "static_assert"):
        return None
    return name


def qualified(namespaces, name):
    parts = [n for n in namespaces if n] + [name]
    return "::".join(parts)


def main():
    root, order = sys.argv[1], sys.argv[2]
    rank = ranks(order)
    files = []
    for folder in sorted(rank):
        top = os.path.join(root, folder)
        for base, _, names in os.walk(top):
            for name in sorted(names):
                if name.endswith(SOURCE):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        files.append((folder, path, bare(f.read())))

    homes = {}  # class name -> folders whose headers define it
    declared = {}  # qualified function name -> folders whose headers declare it
    for folder, path, text in files:
        if not path.endswith(HEADER):
            continue
        code = "\n".join(lines_of(text))
        for namespaces, statement, ends in blocks(code):
            if ends == "class":
                m = re.search(r"\b(?:class|struct)\s+(?:\w+\s+)*?([A-Z]\w+)\s*(?:final\s*)?(?::|$)", statement)
                if m:
                    homes.setdefault(m.group(1), set()).add(folder)
            elif ends == ";":
                name = function_name(statement)
                if name and "::" not in name:
                    declared.setdefault(qualified(namespaces, name), set()).add(folder)
    # A name two folders define is nobody's: it is left alone.
    homes = {k: next(iter(v)) for k, v in homes.items() if len(v) == 1}
    declared = {k: next(iter(v)) for k, v in declared.items() if len(v) == 1}

    found = []
    for folder, path, text in files:
        if path.endswith(HEADER):
            continue
        code = "\n".join(lines_of(text))
        for namespaces, statement, ends in blocks(code):
            if ends != "{" or "" in namespaces:  # file-local
                continue
            name = function_name(statement)
            if not name:
                continue
            full = qualified(namespaces, name)
            owner = full.rsplit("::", 1)[0] if "::" in name else None
            home = declared.get(full)
            if home is None and owner:
                home = homes.get(owner.split("::")[-1])
            if home and home != folder and rank[folder] >= rank[home]:
                found.append(f"{path}: defines {full}, which {home}/ declares")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

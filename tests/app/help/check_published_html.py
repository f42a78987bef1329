#!/usr/bin/env python3
"""Checks that the published pages kept in tests/data/published are valid HTML:
parsed by the HTML standard's rules without a single parse error (html5lib,
strict), in UTF-8, with a document type, a non-empty title and CR LF line ends."""
import os
import sys

try:
    import html5lib
except ImportError:
    print("html5lib (Debian package python3-html5lib) is missing")
    sys.exit(1)


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    problems = []
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return ["not UTF-8: %s" % e]
    if text.replace("\r\n", "").count("\n") or text.replace("\r\n", "").count("\r"):
        problems.append("a line does not end with CR LF")
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        document = parser.parse(text)
    except html5lib.html5parser.ParseError as e:
        return problems + ["parse error: %s" % e]
    if not text.startswith("<!DOCTYPE html>"):
        problems.append("no document type")
    title = document.find("head/title")
    if title is None or not (title.text or "").strip():
        problems.append("no title")
    meta = document.find("head/meta")
    if meta is None or meta.get("charset", "").lower() != "utf-8":
        problems.append("no UTF-8 declaration")
    return problems


def main():
    folder = sys.argv[1]
    pages = sorted(p for p in os.listdir(folder) if p.endswith(".html"))
    failed = 0
    for page in pages:
        problems = check(os.path.join(folder, page))
        print(("ok     " if not problems else "FAILED ") + page + "".join("\n    " + p for p in problems))
        failed += bool(problems)
    print("%d passed, %d failed" % (len(pages) - failed, failed))
    return 1 if failed or not pages else 0


if __name__ == "__main__":
    sys.exit(main())

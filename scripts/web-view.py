#!/usr/bin/env python3
"""Publishes scores as a web page and serves it on this machine.

    scripts/web-view.py SCORE [SCORE...] [--port 8000] [--no-browser]

Builds the web bundle when it is missing (the "web" preset), writes a page
that shows each score with the web score control, serves the page, the
bundle and the scores from 127.0.0.1 only, and opens it in the browser.
"""
import argparse
import functools
import html
import http.server
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import webbrowser

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUNDLE = os.path.join(ROOT, "build", "web", "bundle")


def build_bundle():
    if os.path.isfile(os.path.join(BUNDLE, "corvantideweb.wasm")):
        return
    subprocess.run(["cmake", "--preset", "web"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "web", "--target", "corvantideweb", "corvantideweb_files"],
                   cwd=ROOT, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scores", nargs="+")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--no-browser", action="store_true")
    args = parser.parse_args()
    build_bundle()

    site = tempfile.mkdtemp(prefix="corvantide-web-")
    shutil.copytree(BUNDLE, os.path.join(site, "player"))
    os.makedirs(os.path.join(site, "music"))
    blocks = []
    for score in args.scores:
        name = os.path.basename(score)
        shutil.copy(score, os.path.join(site, "music", name))
        blocks.append('<h2>%s</h2>\n<corvantide-score file="music/%s" style="width:100%%;height:85vh">'
                      "</corvantide-score>" % (html.escape(name), html.escape(name, quote=True)))
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as page:
        page.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Scores</title>\n'
                   '<script src="player/corvantide-score.js"></script></head>\n<body>\n%s\n</body></html>\n'
                   % "\n".join(blocks))

    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
    handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})
    socketserver.TCPServer.allow_reuse_address = True
    with socketserver.ThreadingTCPServer(("127.0.0.1", args.port), handler) as server:
        url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
        print("Serving %s (Ctrl+C ends)" % url)
        if not args.no_browser:
            webbrowser.open(url)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    shutil.rmtree(site, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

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
import urllib.parse
import webbrowser

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUNDLE = os.path.join(ROOT, "build", "web", "bundle")


def build_bundle():
    if os.path.isfile(os.path.join(BUNDLE, "corvantideweb.wasm")):
        return
    subprocess.run(["cmake", "--preset", "web"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "web", "--target", "corvantideweb", "corvantideweb_files"],
                   cwd=ROOT, check=True)


def write_site(scores, bundle, site):
    """Lays out the site in the folder site: the bundle in "player", the
    scores in "music" and the page "index.html" that shows each score. A
    score's address in the page is its name percent-encoded, so that names
    with "#", "%", "?" or blanks reach the file."""
    shutil.copytree(bundle, os.path.join(site, "player"))
    os.makedirs(os.path.join(site, "music"))
    blocks = []
    for score in scores:
        name = os.path.basename(score)
        shutil.copy(score, os.path.join(site, "music", name))
        address = "music/" + urllib.parse.quote(name)
        blocks.append('<h2>%s</h2>\n<corvantide-score file="%s" style="width:100%%;height:85vh">'
                      "</corvantide-score>" % (html.escape(name), html.escape(address, quote=True)))
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as page:
        page.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Scores</title>\n'
                   '<script src="player/corvantide-score.js"></script></head>\n<body>\n%s\n</body></html>\n'
                   % "\n".join(blocks))


def make_server(site, port):
    """A server of the site on 127.0.0.1 (port 0: any free port)."""
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
    handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})
    socketserver.TCPServer.allow_reuse_address = True
    return socketserver.ThreadingTCPServer(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scores", nargs="+")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--no-browser", action="store_true")
    args = parser.parse_args()
    build_bundle()

    site = tempfile.mkdtemp(prefix="corvantide-web-")
    write_site(args.scores, BUNDLE, site)
    with make_server(site, args.port) as server:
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

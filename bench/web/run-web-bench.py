#!/usr/bin/env python3
"""Time from page load to the first page drawn, in headless Chromium.

    bench/web/run-web-bench.py [--runs 5] [--measures 1240]

Serves the web bundle (build/web/bundle; built by the "web" preset) and a
generated MusicXML score of about twenty pages from a loopback server, loads
a page that shows the score with the web score control, and the same page
with the npm package verovio rendering the same file to SVG (installed into
bench/web/node_modules on first use), each in a fresh headless Chromium, and
prints the median times and the size of the bundle's WebAssembly file.
"""
import argparse
import http.server
import json
import os
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUNDLE = os.environ.get("CV_WEB_BUNDLE", os.path.join(ROOT, "build", "web", "bundle"))
VEROVIO = os.path.join(HERE, "node_modules", "verovio", "dist")
sys.path.insert(0, os.path.join(ROOT, "tests", "webcontrol", "browser"))
from chromium_pipe import Browser  # noqa: E402


def score(measures):
    """A piano score of two staves: a scale in the right hand, chords in the left."""
    steps = "CDEFGAB"
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1">',
             "<work><work-title>Twenty pages</work-title></work>",
             '<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">']
    for m in range(measures):
        parts.append('<measure number="%d">' % (m + 1))
        if m == 0:
            parts.append("<attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                         "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign>"
                         "<line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>")
        for q in range(4):
            i = (m * 4 + q) % 14
            parts.append("<note><pitch><step>%s</step><octave>%d</octave></pitch><duration>1</duration>"
                         "<voice>1</voice><type>quarter</type><staff>1</staff></note>" % (steps[i % 7], 4 + i // 7))
        parts.append("<backup><duration>4</duration></backup>")
        for k, step in enumerate(("C", "E", "G")):
            parts.append("<note>%s<pitch><step>%s</step><octave>3</octave></pitch><duration>4</duration>"
                         "<voice>2</voice><type>whole</type><staff>2</staff></note>" % ("<chord/>" if k else "", step))
        parts.append("</measure>")
    parts.append("</part></score-partwise>\n")
    return "".join(parts).encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--measures", type=int, default=1240)
    args = parser.parse_args()
    browser = next((shutil.which(b) for b in ("chromium", "chromium-browser") if shutil.which(b)), None)
    if not browser or not os.path.isfile(os.path.join(BUNDLE, "corvantideweb.wasm")):
        print("needs chromium and the web bundle (cmake --preset web && cmake --build --preset web)")
        return 1
    if not os.path.isdir(VEROVIO):
        subprocess.run(["npm", "install", "--no-save", "--prefix", HERE, "verovio@6.3.0"], check=True)

    results = []
    routes = {"/scores/bench.xml": score(args.measures)}
    folders = {"/bundle/": BUNDLE, "/verovio/": VEROVIO, "/page/": HERE}

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def send(self, code, body, kind):
            self.send_response(code)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            path = self.path.split("?")[0]
            if path in routes:
                return self.send(200, routes[path], "application/xml")
            for prefix, folder in folders.items():
                full = os.path.join(folder, os.path.normpath(path[len(prefix):]).lstrip("/"))
                if path.startswith(prefix) and os.path.isfile(full):
                    kind = {".js": "text/javascript", ".wasm": "application/wasm", ".html": "text/html"}.get(
                        os.path.splitext(full)[1], "application/octet-stream")
                    with open(full, "rb") as f:
                        return self.send(200, f.read(), kind)
            self.send(404, b"", "text/plain")

        def do_POST(self):
            results.append(json.loads(self.rfile.read(int(self.headers["Content-Length"]))))
            self.send(200, b"", "text/plain")

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    times = {"ours": [], "verovio": []}
    pages = {}
    for run in range(args.runs):
        for mode in times:
            profile = tempfile.mkdtemp(prefix="web-bench-")
            url = "http://127.0.0.1:%d/page/bench.html?mode=%s" % (server.server_address[1], mode)
            before = len(results)
            chrome = Browser(browser, profile)
            try:
                target = chrome.call("Target.createTarget", {"url": "about:blank"})["targetId"]
                session = chrome.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
                chrome.call("Emulation.setDeviceMetricsOverride",
                            {"width": 1000, "height": 800, "deviceScaleFactor": 1, "mobile": False}, session)
                chrome.call("Page.navigate", {"url": url}, session)
                deadline = time.time() + 120
                while len(results) == before and time.time() < deadline:
                    time.sleep(0.05)
            finally:
                chrome.close()
                shutil.rmtree(profile, ignore_errors=True)
            got = results[before:]
            if not got or "ms" not in got[-1]:
                print("%s: no time reported %s" % (mode, got))
                continue
            times[mode].append(got[-1]["ms"])
            pages[mode] = got[-1].get("pages")
    server.shutdown()
    wasm = os.path.getsize(os.path.join(BUNDLE, "corvantideweb.wasm"))
    js = os.path.getsize(os.path.join(BUNDLE, "corvantideweb.js"))
    fonts = sum(os.path.getsize(os.path.join(BUNDLE, "fonts", f)) for f in os.listdir(os.path.join(BUNDLE, "fonts")))
    for mode, values in times.items():
        if values:
            print("%-8s first page drawn after %7.1f ms (median of %d; %s pages)" %
                  (mode, statistics.median(values), len(values), pages.get(mode)))
    print("bundle: corvantideweb.wasm %d bytes, corvantideweb.js %d bytes, fonts %d bytes" % (wasm, js, fonts))
    return 0


if __name__ == "__main__":
    sys.exit(main())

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
import os
import shutil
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
from loopback import Server, make_handler, piano_score  # noqa: E402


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
    routes = {"/scores/bench.xml": piano_score(args.measures, 4, "Twenty pages")}
    folders = {"/bundle/": BUNDLE, "/verovio/": VEROVIO, "/page/": HERE}

    server = Server(("127.0.0.1", 0), make_handler(routes, folders, results))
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

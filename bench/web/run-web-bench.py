#!/usr/bin/env python3
"""Time from page load to the first page drawn, in headless Chromium.

    bench/web/run-web-bench.py [--runs 5] [--measures 1240] [--score FILE ...]

Serves the web bundle (build/web/bundle; built by the "web" preset) and a
generated MusicXML score of about twenty pages (or the MusicXML files given
with --score, each in turn) from a loopback server, loads a page that shows
the score with the web score control, and the same page with the npm package
verovio rendering the same file to SVG (installed into bench/web/node_modules
on first use), each in a fresh headless Chromium, and prints the median times,
the longest task the page saw until then (the longest the reader could not
scroll or click), for the control also until every page is laid out (its
"load"), and the size of the bundle's WebAssembly file.

    bench/web/run-web-bench.py --print [--runs 3] [--measures 6200]

prints, for the control's Print of a score of about a hundred pages, the time
until its pages are ready, the longest task the page saw meanwhile and the
browser's memory growth over its memory at the start of the print (the
resident memory of all its processes).

    bench/web/run-web-bench.py --refusal [--runs 5]

prints how long a 10 ms timer of the page waits at most while the control
refuses a body without length far past its "max-bytes" (200 MB sent as fast
as the server can, refused at 32 MB), against its longest wait on the idle
page over as long.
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
from loopback import Server, fast, make_handler, piano_score, three_notes  # noqa: E402


def tree_rss(pid):
    """The resident bytes of a process and all its descendants."""
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        try:
            with open("/proc/%d/statm" % p) as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--measures", type=int, default=None)
    parser.add_argument("--print", action="store_true", dest="print_mode")
    parser.add_argument("--refusal", action="store_true")
    parser.add_argument("--score", action="append", default=[], help="a MusicXML file to show (repeatable)")
    args = parser.parse_args()
    if args.measures is None:
        args.measures = 6200 if args.print_mode else 1240
    browser = next((shutil.which(b) for b in ("chromium", "chromium-browser") if shutil.which(b)), None)
    if not browser or not os.path.isfile(os.path.join(BUNDLE, "corvantideweb.wasm")):
        print("needs chromium and the web bundle (cmake --preset web && cmake --build --preset web)")
        return 1
    comparing = not args.print_mode and not args.refusal
    if comparing and not os.path.isdir(VEROVIO):
        subprocess.run(["npm", "install", "--no-save", "--prefix", HERE, "verovio@6.3.0"], check=True)
    if not comparing or not args.score:
        scores = [("generated %d measures" % args.measures, piano_score(args.measures, 4, "Twenty pages"))]
    else:
        scores = []
        for path in args.score:
            with open(path, "rb") as f:
                scores.append((os.path.basename(path), f.read()))
    for label, score in scores:
        if len(scores) > 1 or args.score:
            print("%s (%d bytes):" % (label, len(score)))
        bench(browser, args, score, comparing)
    wasm = os.path.getsize(os.path.join(BUNDLE, "corvantideweb.wasm"))
    js = os.path.getsize(os.path.join(BUNDLE, "corvantideweb.js"))
    fonts = sum(os.path.getsize(os.path.join(BUNDLE, "fonts", f)) for f in os.listdir(os.path.join(BUNDLE, "fonts")))
    if comparing:
        print("bundle: corvantideweb.wasm %d bytes, corvantideweb.js %d bytes, fonts %d bytes" % (wasm, js, fonts))
    return 0


def bench(browser, args, score, comparing):
    """Runs the page of each mode args.runs times on score and prints the figures."""
    results = []
    sent = {}
    routes = {"/scores/bench.xml": score}
    folders = {"/bundle/": BUNDLE, "/verovio/": VEROVIO, "/page/": HERE}

    marks = []

    def mark(handler):
        marks.append(time.time())
        handler.send(200, b"ok", "text/plain")

    special = {"/mark": mark, "/scores/huge.mid": fast(three_notes(), 200 * 1024 * 1024, sent, "huge")}
    server = Server(("127.0.0.1", 0), make_handler(routes, folders, results, special))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    times = {"ours": [], "verovio": []} if comparing else {"print" if args.print_mode else "refusal": []}
    longest, growth, idle = {mode: [] for mode in times}, [], []
    whole, whole_longest = [], []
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
                deadline = time.time() + 300
                start_rss, peak_rss = None, 0
                while len(results) == before and time.time() < deadline:
                    if marks and start_rss is None:
                        start_rss = tree_rss(chrome.process.pid)
                    if start_rss is not None:
                        peak_rss = max(peak_rss, tree_rss(chrome.process.pid))
                    time.sleep(0.05)
                if start_rss is not None:
                    growth.append((peak_rss - start_rss) / 1e6)
                marks.clear()
            finally:
                chrome.close()
                shutil.rmtree(profile, ignore_errors=True)
            got = results[before:]
            if not got or "ms" not in got[-1]:
                print("%s: no time reported %s" % (mode, got))
                continue
            times[mode].append(got[-1]["ms"])
            longest[mode].append(got[-1].get("longest", 0))
            if "idle" in got[-1]:
                idle.append(got[-1]["idle"])
            if "all" in got[-1]:
                whole.append(got[-1]["all"])
                whole_longest.append(got[-1]["allLongest"])
            pages[mode] = got[-1].get("pages")
    server.shutdown()
    if args.print_mode:
        if times["print"]:
            print("print of %s pages: ready after %.0f ms, longest task %.0f ms, memory growth %.0f MB "
                  "(medians of %d; longest task at most %.0f ms, growth at most %.0f MB)" %
                  (pages.get("print"), statistics.median(times["print"]), statistics.median(longest["print"]),
                   statistics.median(growth), len(longest["print"]), max(longest["print"]), max(growth)))
        return
    if args.refusal:
        if times["refusal"]:
            print("a body past max-bytes refused after %.0f ms; a 10 ms timer waited at most %.1f ms meanwhile, "
                  "%.1f ms on the idle page (medians of %d; at most %.1f ms and %.1f ms)" %
                  (statistics.median(times["refusal"]), statistics.median(longest["refusal"]), statistics.median(idle),
                   len(idle), max(longest["refusal"]), max(idle)))
        return
    for mode, values in times.items():
        if values:
            print("%-8s first page drawn after %7.1f ms, longest task until then %7.1f ms (medians of %d; %s pages)" %
                  (mode, statistics.median(values), statistics.median(longest[mode]), len(values), pages.get(mode)))
    if whole:
        print("ours     every page laid out after %7.1f ms, longest task until then %7.1f ms" %
              (statistics.median(whole), statistics.median(whole_longest)))


if __name__ == "__main__":
    sys.exit(main())

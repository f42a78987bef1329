#!/usr/bin/env python3
"""Drives the web score control in headless Chromium.

Serves the bundle, a test page and test scores from a loopback HTTP server
(and a second one as another origin), loads the page in headless Chromium,
which reports every check back to the server, and keeps a screenshot of the
page in the test output folder. The scores are the project's own (tests/data
and files made here); the shared corpus adds its piano score where it is
present. Exit 77 (skipped) only when no Chromium is installed.
"""
import argparse
import base64
import http.server
import json
import os
import shutil
import socketserver
import sys
import threading
import time

from chromium_pipe import Browser, chromium_for_bundle
from loopback import Server, fast, make_handler, piano_score, three_notes


def streamed(head, total, sent, key):
    """A route that sends head and then zeros up to total bytes in small
    pieces, without a Content-Length, and counts what it could send."""
    def route(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Access-Control-Allow-Origin", "*")
        handler.end_headers()
        sent[key] = 0
        data = head
        try:
            while sent[key] < total:
                piece = data if data else bytes(16384)
                data = b""
                handler.wfile.write(piece)
                handler.wfile.flush()
                sent[key] += len(piece)
                time.sleep(0.005)
        except (BrokenPipeError, ConnectionResetError):
            pass
        handler.close_connection = True
    return route


def one_byte_a_second(head, sent, key, pause):
    """A route that sends head one byte a second, then nothing for pause
    seconds, and counts what it sent."""
    def route(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Access-Control-Allow-Origin", "*")
        handler.end_headers()
        sent[key] = 0
        try:
            for b in head:
                handler.wfile.write(bytes([b]))
                handler.wfile.flush()
                sent[key] += 1
                time.sleep(1)
            time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass
        handler.close_connection = True
    return route


def damaged_end(score):
    """Score with the end tag of its last note's pitch misnamed."""
    at = score.rfind(b"</pitch>")
    return score[:at] + b"</pitches>" + score[at + len(b"</pitch>"):]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--html", default="control-test.html", help="the test page in the page folder")
    parser.add_argument("--phone", action="store_true", help="a phone's screen (390 x 844) with touch input")
    args = parser.parse_args()

    browser, refused = chromium_for_bundle(args.bundle)
    if not browser:
        return refused
    corpus_piano = os.path.join(args.corpus, "musicxml", "43a-PianoStaff.xml")
    if not os.path.isfile(corpus_piano) and os.environ.get("CV_REQUIRE_CORPUS") == "1":
        print("the corpus is missing: " + corpus_piano)
        return 1

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    # A piano score of the project's own, and the same cut in the middle.
    piano = read(os.path.join(args.data, "content", "EveningSong.musicxml"))

    results = []
    routes = {
        "/scores/song.MID": three_notes(),
        "/scores/three.mid": three_notes(),
        "/scores/bad.sfd": b"this is no score",
        "/scores/bad.xml": b"<score-partwise><part id='P1'><measure",
        "/scores/page.xml": b"<!DOCTYPE html>\n<html><body>Not found</body></html>",
        "/scores/piano.xml": piano,
        "/scores/cut.xml": piano[:len(piano) // 2],
        "/scores/bad%zz.mid": three_notes(),
        "/scores/shown.xml": piano_score(120, 8),
        "/scores/long.xml": piano_score(800, 8),
        "/scores/large.xml": piano_score(2000, 8),
        # Its last note's pitch ends in a tag of another name: not well-formed at the end.
        "/scores/damaged-end.xml": damaged_end(piano_score(2000, 8)),
        "/scores/landscape.xml": piano_score(8, 8, landscape=True),
        "/scores/two.xml": piano_score(60, 8),
        "/scores/hundred.xml": piano_score(4300, 8),
        "/scores/known-size.sfd": bytes(300000),
        # MusicXML documents without a part.
        "/scores/empty.xml": b'<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1"/>\n',
        "/scores/part-list.xml": b'<?xml version="1.0"?>\n<score-partwise version="3.1"><part-list><score-part id="P1">'
                                 b'<part-name>Piano</part-name></score-part></part-list></score-partwise>\n',
        "/scores/timewise.xml": b'<?xml version="1.0"?>\n<score-timewise version="3.1"><part-list/><measure number="1"/>'
                                b"</score-timewise>\n",
        "/scores/unknown.xml": b'<?xml version="1.0"?>\n<score-partwise version="3.1">' + b"<x/>" * 200000 +
                               b"</score-partwise>\n",
    }
    sent = {}
    cdp = {}

    def sent_route(handler):
        key = handler.path.split("?", 1)[1] if "?" in handler.path else ""
        handler.send(200, json.dumps(sent.get(key, -1)).encode(), "application/json")

    def input_route(handler, body):
        # Trusted input for the page: DevTools input events, dispatched in order.
        for event in json.loads(body):
            cdp["browser"].call(event["method"], event["params"], cdp["session"])
        handler.send(200, b"ok", "text/plain")

    memory = {"peak": 0, "sampling": False}

    def browser_memory():
        """The resident memory of the browser's processes, in bytes."""
        parents, sizes = {}, {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
                with open("/proc/%s/statm" % entry) as f:
                    sizes[int(entry)] = int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
            except (OSError, IndexError, ValueError):
                pass
        family, grew = {cdp["browser"].process.pid}, True
        while grew:
            more = {pid for pid, parent in parents.items() if parent in family} - family
            family |= more
            grew = bool(more)
        return sum(sizes.get(pid, 0) for pid in family)

    def sample():
        while memory["sampling"]:
            memory["peak"] = max(memory["peak"], browser_memory())
            time.sleep(0.02)

    def memory_route(handler):
        # ?start: the memory now, and sampling its peak begins; ?stop: the peak since.
        if handler.path.endswith("?start"):
            memory["peak"] = browser_memory()
            memory["sampling"] = True
            threading.Thread(target=sample, daemon=True).start()
            answer = memory["peak"]
        else:
            memory["sampling"] = False
            time.sleep(0.05)
            answer = memory["peak"]
        handler.send(200, json.dumps(answer).encode(), "application/json")

    special = {
        "/memory": memory_route,
        "/scores/endless.sfd": streamed(b"", 50 * 1024 * 1024, sent, "endless"),
        "/scores/big.mid": streamed(three_notes(), 4 * 1024 * 1024, sent, "big"),
        "/scores/huge.mid": fast(three_notes(), 200 * 1024 * 1024, sent, "huge"),
        "/scores/slow.mid": one_byte_a_second(three_notes()[:3], sent, "slow", 20),
        "/sent": sent_route,
        "/input": input_route,
    }
    folders = {"/bundle/": args.bundle, "/page/": args.page}
    main_server = Server(("127.0.0.1", 0), make_handler(routes, folders, results, special))

    def no_cors(handler):
        handler.send(200, three_notes(), cors=False)

    other_server = Server(("127.0.0.1", 0), make_handler({"/scores/other.mid": three_notes()}, {}, [],
                                                         {"/scores/nocors.mid": no_cors}))
    for s in (main_server, other_server):
        threading.Thread(target=s.serve_forever, daemon=True).start()
    other = "http://127.0.0.1:%d" % other_server.server_address[1]

    def redirect(handler):
        handler.send(302, b"", headers=(("Location", other + "/scores/other.mid"),))

    def redirect_loop(handler):
        handler.send(302, b"", headers=(("Location", "/scores/loop.mid"),))

    def redirect_no_cors(handler):
        handler.send(302, b"", headers=(("Location", other + "/scores/nocors.mid"),))

    special["/scores/redirect.mid"] = redirect
    special["/scores/loop.mid"] = redirect_loop
    special["/scores/away.mid"] = redirect_no_cors
    if os.path.isfile(corpus_piano):
        routes["/scores/corpus-piano.xml"] = read(corpus_piano)
    # A port nothing listens on: a network failure.
    closed = socketserver.TCPServer(("127.0.0.1", 0), http.server.BaseHTTPRequestHandler)
    closed_port = closed.server_address[1]
    closed.server_close()
    url = "http://127.0.0.1:%d/page/%s?other=%s&closed=%d&corpus=%d" % (
        main_server.server_address[1], args.html, other, closed_port, 1 if os.path.isfile(corpus_piano) else 0)

    os.makedirs(args.out, exist_ok=True)
    name = "web-control" if args.html == "control-test.html" else os.path.splitext(args.html)[0]
    shot = os.path.join(args.out, name + ".png")
    if os.path.exists(shot):
        os.remove(shot)
    profile = os.path.join(args.out, name + "-profile")
    shutil.rmtree(profile, ignore_errors=True)
    chrome = Browser(browser, profile)
    try:
        target = chrome.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = chrome.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        cdp.update(browser=chrome, session=session)
        if args.phone:
            chrome.call("Emulation.setDeviceMetricsOverride",
                        {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}, session)
            chrome.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5}, session)
        else:
            chrome.call("Emulation.setDeviceMetricsOverride",
                        {"width": 1000, "height": 820, "deviceScaleFactor": 1, "mobile": False}, session)
        chrome.call("Runtime.enable", {}, session)
        # The browser's own warnings to the page's console (canvas read-backs ...).
        chrome.call("Log.enable", {}, session)
        chrome.call("Page.navigate", {"url": url}, session)
        deadline = time.time() + float(os.environ.get("CV_BROWSER_WAIT", "150"))
        while not results and time.time() < deadline:
            time.sleep(0.2)
        if results:
            shot_data = chrome.call("Page.captureScreenshot", {"format": "png"}, session)["data"]
            with open(shot, "wb") as f:
                f.write(base64.b64decode(shot_data))
    finally:
        chrome.close()
        main_server.shutdown()
        other_server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    failed = 0
    if not results or not results[-1].get("done"):
        print("the page reported nothing within 150 seconds; its console:")
        for entry in chrome.console:
            print(json.dumps(entry)[:600])
        return 1
    for r in results[-1]["results"]:
        print(("ok     " if r["ok"] else "FAILED ") + r["name"] + ("  (" + r["detail"] + ")" if r["detail"] else ""))
        failed += 0 if r["ok"] else 1
    readbacks = [e for e in chrome.console if "willReadFrequently" in json.dumps(e)]
    print(("ok     " if not readbacks else "FAILED ") + "the browser warns of no canvas read back without willReadFrequently" +
          ("  (" + json.dumps(readbacks[0])[:300] + ")" if readbacks else ""))
    failed += 1 if readbacks else 0
    if not os.path.isfile(shot) or os.path.getsize(shot) < 2000:
        print("no screenshot of the page at " + shot)
        failed += 1
    else:
        print("screenshot: " + shot)
    print("%d checks, %d failed" % (len(results[-1]["results"]), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Opens the published pages kept in tests/data/published in headless Chromium.

Lays the pages out as a site would (the web control's bundle in the player
folder, a score in the music folder, the picture beside its page), serves the
site from a loopback HTTP server under the host names the pages use, and
checks that each page shows its score: the viewer element loads the score and
draws it, the picture page's picture is decoded. Screenshots of the pages go
to the test output folder. Exit 77 (skipped) only when no Chromium is
installed.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import struct
import sys
import threading
import time

from chromium_pipe import Browser, chromium_for_bundle

# Records the viewer's "load" and "error" events, which do not bubble.
WATCH = """
window.__viewer = { loaded: null, failed: null };
for (const name of ['load', 'error'])
  document.addEventListener(name, (e) => {
    if (e.target && e.target.localName === 'corvantide-score')
      window.__viewer[name === 'load' ? 'loaded' : 'failed'] = e.detail;
  }, true);
"""

# What the viewer shows once its score is loaded: its place, and the ink on its canvas.
VIEWER = """
(async () => {
  const el = document.querySelector('corvantide-score');
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const canvas = el.shadowRoot.querySelector('canvas');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let ink = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] < 96 && data[i + 1] < 96 && data[i + 2] < 96) ink++;
  const r = el.getBoundingClientRect();
  return JSON.stringify({ ink, pages: el.PageCount, width: r.width, height: r.height,
                          viewportWidth: innerWidth, viewportHeight: innerHeight,
                          heading: (document.querySelector('h1') || {}).textContent || '',
                          title: document.title });
})()
"""

PICTURE = """
JSON.stringify(Array.from(document.images, (i) => ({ complete: i.complete, width: i.naturalWidth,
                                                     height: i.naturalHeight, alt: i.alt })))
"""


def bitmap(width, height):
    """A 24-bit BMP: white with black bars, as a score's page would carry ink."""
    row = bytearray()
    for x in range(width):
        row += b"\x00\x00\x00" if (x // 10) % 3 == 0 else b"\xff\xff\xff"
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    pixels = bytes(row) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript", ".sfd": "application/octet-stream"})

    def log_message(self, *args):
        pass

    def end_headers(self):
        # The score and the control's package may lie on other sites than the page.
        self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()


def lay_out_site(root, pages, bundle, score):
    """The site: the page with absolute addresses and its player and music
    folders, the page with relative addresses and its own, the picture page."""
    shutil.rmtree(root, ignore_errors=True)
    for folder in ("site", "music", "rel/scores", "pic"):
        os.makedirs(os.path.join(root, folder))
    os.symlink(bundle, os.path.join(root, "player"))
    os.symlink(bundle, os.path.join(root, "rel", "player"))
    shutil.copy(os.path.join(pages, "music-page.html"), os.path.join(root, "site", "Song.html"))
    shutil.copy(score, os.path.join(root, "music", "Song.sfd"))
    shutil.copy(os.path.join(pages, "music-page-relative.html"), os.path.join(root, "rel", "Song.html"))
    shutil.copy(score, os.path.join(root, "rel", "scores", "Song.sfd"))
    shutil.copy(os.path.join(pages, "picture-page.html"), os.path.join(root, "pic", "My Song #2.html"))
    with open(os.path.join(root, "pic", "My Song #2.bmp"), "wb") as f:
        f.write(bitmap(200, 100))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--score", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    browser, refused = chromium_for_bundle(args.bundle)
    if not browser:
        return refused

    os.makedirs(args.out, exist_ok=True)
    root = os.path.join(args.out, "published-site")
    lay_out_site(root, args.pages, os.path.abspath(args.bundle), args.score)
    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    profile = os.path.join(args.out, "published-profile")
    shutil.rmtree(profile, ignore_errors=True)
    # Every host name the pages use reaches the loopback server.
    chrome = Browser(browser, profile, ["--host-resolver-rules=MAP * 127.0.0.1:%d" % port,
                                        "--disable-features=HttpsUpgrades"])
    wait = float(os.environ.get("CV_BROWSER_WAIT", "120"))
    checks = []

    def check(name, ok, detail=""):
        checks.append((name, bool(ok), str(detail)))

    def open_page(url, shot):
        target = chrome.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = chrome.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        chrome.call("Emulation.setDeviceMetricsOverride",
                    {"width": 900, "height": 700, "deviceScaleFactor": 1, "mobile": False}, session)
        chrome.call("Runtime.enable", {}, session)
        chrome.call("Page.enable", {}, session)
        chrome.call("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH}, session)
        chrome.call("Page.navigate", {"url": url}, session)

        def evaluate(expression, promise=False):
            result = chrome.call("Runtime.evaluate", {"expression": expression, "awaitPromise": promise,
                                                      "returnByValue": True}, session)
            return result.get("result", {}).get("value")

        def screenshot():
            data = chrome.call("Page.captureScreenshot", {"format": "png"}, session)["data"]
            path = os.path.join(args.out, shot)
            with open(path, "wb") as f:
                f.write(base64.b64decode(data))
            return path

        return evaluate, screenshot

    try:
        for name, url, shot in (
                ("absolute addresses", "http://www.example.org/site/Song.html", "published-music.png"),
                ("relative addresses", "http://www.example.org/rel/Song.html", "published-music-relative.png")):
            evaluate, screenshot = open_page(url, shot)
            deadline = time.time() + wait
            state = None
            while time.time() < deadline:
                state = json.loads(evaluate("JSON.stringify(window.__viewer || null)") or "null")
                if state and (state["loaded"] or state["failed"]):
                    break
                time.sleep(0.2)
            check(name + ": the viewer loaded the score", state and state["loaded"], json.dumps(state))
            if not (state and state["loaded"]):
                continue
            check(name + ": from the music folder", state["loaded"]["FileName"].endswith("/Song.sfd"),
                  state["loaded"]["FileName"])
            shown = json.loads(evaluate(VIEWER, True))
            check(name + ": the score is drawn", shown["ink"] > 8000 and shown["pages"] >= 1, json.dumps(shown))
            check(name + ": the viewer is as tall as the window", shown["height"] == shown["viewportHeight"],
                  json.dumps(shown))
            check(name + ": the page's title", shown["title"] in ("Sonata & Partita <for violin>", "Song"),
                  shown["title"])
            path = screenshot()
            check(name + ": screenshot", os.path.getsize(path) > 5000, path)

        evaluate, screenshot = open_page("http://www.example.org/pic/My%20Song%20%232.html", "published-picture.png")
        deadline = time.time() + wait
        images = []
        while time.time() < deadline:
            images = json.loads(evaluate(PICTURE) or "[]")
            if images and images[0]["complete"]:
                break
            time.sleep(0.2)
        check("picture page: the picture beside the page is shown",
              len(images) == 1 and images[0]["width"] == 200 and images[0]["height"] == 100, json.dumps(images))
        check("picture page: its text", images and images[0]["alt"] == "My Song #2.bmp", json.dumps(images))
        path = screenshot()
        check("picture page: screenshot", os.path.getsize(path) > 1000, path)
    finally:
        chrome.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    failed = 0
    for name, ok, detail in checks:
        print(("ok     " if ok else "FAILED ") + name + ("  (" + detail + ")" if detail else ""))
        failed += 0 if ok else 1
    if failed:
        for entry in chrome.console:
            print(json.dumps(entry)[:600])
    print("%d checks, %d failed" % (len(checks), failed))
    return 1 if failed or not checks else 0


if __name__ == "__main__":
    sys.exit(main())

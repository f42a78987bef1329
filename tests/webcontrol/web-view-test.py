#!/usr/bin/env python3
"""scripts/web-view.py: the page it writes reaches every score it shows, also
scores whose names hold "#", "%", "?" or blanks."""
import html.parser
import importlib.util
import os
import shutil
import sys
import tempfile
import threading
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Controls(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.files = []

    def handle_starttag(self, tag, attrs):
        if tag == "corvantide-score":
            self.files.append(dict(attrs).get("file"))


def main():
    spec = importlib.util.spec_from_file_location("web_view", os.path.join(ROOT, "scripts", "web-view.py"))
    web_view = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(web_view)

    work = tempfile.mkdtemp(prefix="web-view-test-")
    try:
        bundle = os.path.join(work, "bundle")
        os.makedirs(bundle)
        with open(os.path.join(bundle, "corvantide-score.js"), "w") as f:
            f.write("// the element\n")
        names = ["plain.sfd", "Etude #2.sfd", "100% sure.mid", "what?.xml", "caf\u00e9 & <b>.sfd"]
        scores = []
        for i, name in enumerate(names):
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(b"score %d: " % i + name.encode())
            scores.append(path)
        site = os.path.join(work, "site")
        web_view.write_site(scores, bundle, site)
        server = web_view.make_server(site, 0)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        failed = 0
        try:
            page_url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
            page = urllib.request.urlopen(page_url).read().decode()
            parser = Controls()
            parser.feed(page)
            if len(parser.files) != len(names):
                print("FAILED the page shows %d controls for %d scores" % (len(parser.files), len(names)))
                failed += 1
            for name, score, address in zip(names, scores, parser.files):
                # The control resolves its file against the page, as a browser does.
                url = urllib.parse.urljoin(page_url, address)
                try:
                    got = urllib.request.urlopen(url).read()
                except Exception as e:
                    got = str(e).encode()
                with open(score, "rb") as f:
                    want = f.read()
                ok = got == want
                failed += 0 if ok else 1
                print(("ok     " if ok else "FAILED ") + "%r reached at %s" % (name, address))
        finally:
            server.shutdown()
            server.server_close()
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

"""What the browser runs share: the test score and the loopback server that
serves the bundle, the pages and the scores and takes the pages' reports."""
import http.server
import json
import os
import socketserver
import struct


def three_notes():
    """A type-0 MIDI file: C, D, E quarter notes at 120 beats per minute."""
    track = bytes([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20])
    for key in (60, 62, 64):
        track += bytes([0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0])
    track += bytes([0x00, 0xFF, 0x2F, 0x00])
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track


def fast(head, total, sent, key):
    """A route that sends head and then zeros up to total bytes as fast as
    it can, in pieces of a megabyte, without a Content-Length."""
    def route(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Access-Control-Allow-Origin", "*")
        handler.end_headers()
        sent[key] = 0
        piece = bytes(1024 * 1024)
        try:
            handler.wfile.write(head)
            sent[key] = len(head)
            while sent[key] < total:
                handler.wfile.write(piece)
                sent[key] += len(piece)
        except (BrokenPipeError, ConnectionResetError):
            pass
        handler.close_connection = True
    return route


def piano_score(measures, notes, title="Published score", landscape=False):
    """MusicXML: a scale of Notes quarters (4) or eighths (8) a measure over
    whole-note chords on a piano's two staves; on A3 sheets turned sideways
    with landscape."""
    steps = "CDEFGAB"
    kind = {4: "quarter", 8: "eighth"}[notes]
    defaults = ("<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling><page-layout>"
                "<page-height>1697.14</page-height><page-width>2400</page-width></page-layout></defaults>")
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1">',
             "<work><work-title>%s</work-title></work>" % title, defaults if landscape else "",
             '<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">']
    for m in range(measures):
        parts.append('<measure number="%d">' % (m + 1))
        if m == 0:
            parts.append("<attributes><divisions>%d</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                         "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign>"
                         "<line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>"
                         % (notes // 4))
        for q in range(notes):
            i = (m * notes + q) % 14
            parts.append("<note><pitch><step>%s</step><octave>%d</octave></pitch><duration>1</duration>"
                         "<voice>1</voice><type>%s</type><staff>1</staff></note>" % (steps[i % 7], 4 + i // 7, kind))
        parts.append("<backup><duration>%d</duration></backup>" % notes)
        for k, step in enumerate(("C", "E", "G")):
            parts.append("<note>%s<pitch><step>%s</step><octave>3</octave></pitch><duration>%d</duration>"
                         "<voice>2</voice><type>whole</type><staff>2</staff></note>" % ("<chord/>" if k else "", step, notes))
        parts.append("</measure>")
    parts.append("</part></score-partwise>\n")
    return "".join(parts).encode()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def make_handler(routes, folders, results, special=None):
    special = special or {}

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def send(self, code, body, kind="application/octet-stream", cors=True, headers=()):
            self.send_response(code)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            if cors:
                self.send_header("Access-Control-Allow-Origin", "*")
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                # A worker the page ended while it fetched the engine.
                self.close_connection = True

        def do_GET(self):
            path = self.path.split("?")[0]
            if path in special:
                return special[path](self)
            if path in routes:
                return self.send(200, routes[path])
            for prefix, folder in folders.items():
                if path.startswith(prefix):
                    name = os.path.normpath(path[len(prefix):]).lstrip("/")
                    full = os.path.join(folder, name)
                    if ".." not in name.split(os.sep) and os.path.isfile(full):
                        kind = {".js": "text/javascript", ".wasm": "application/wasm", ".html": "text/html",
                                ".ttf": "font/ttf"}.get(os.path.splitext(full)[1], "application/octet-stream")
                        with open(full, "rb") as f:
                            return self.send(200, f.read(), kind)
            self.send(404, b"not found", "text/plain")

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            path = self.path.split("?")[0]
            if path == "/result":
                results.append(json.loads(body))
            elif path in special:
                return special[path](self, body)
            self.send(200, b"ok", "text/plain")

    return Handler

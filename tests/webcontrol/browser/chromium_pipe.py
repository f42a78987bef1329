"""Headless Chromium driven over its DevTools pipe, without further packages."""
import json
import os
import shutil
import subprocess
import threading
import time


def chromium_for_bundle(bundle):
    """The installed Chromium (Debian package chromium) and None, or None and
    the test's exit code (77, skipped, without Chromium; 1 for an incomplete
    bundle), said on the standard output."""
    browser = next((shutil.which(b) for b in ("chromium", "chromium-browser", "google-chrome") if shutil.which(b)), None)
    if not browser:
        print("SKIPPED: no Chromium is installed (Debian package chromium), so the browser test cannot run")
        return None, 77
    for need in ("corvantideweb.js", "corvantideweb.wasm", "corvantide-score.js"):
        if not os.path.isfile(os.path.join(bundle, need)):
            print("the bundle lacks " + need)
            return None, 1
    return browser, None


class Browser:
    """Headless Chromium driven over its DevTools pipe (file descriptors 3 and 4)."""

    def __init__(self, binary, profile, extra_args=()):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(
            [binary, "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--mute-audio",
             "--autoplay-policy=no-user-gesture-required",
             "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-quic", "--user-data-dir=" + profile, *extra_args, "--remote-debugging-pipe", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=descriptors, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next = 0
        self.answers = {}
        self.console = []
        self.lock = threading.Condition()
        self.send_lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        buffer = b""
        while True:
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                answer = json.loads(message)
                if answer.get("method") in ("Runtime.exceptionThrown", "Runtime.consoleAPICalled", "Log.entryAdded"):
                    self.console.append(answer["params"])
                if "id" in answer:
                    with self.lock:
                        self.answers[answer["id"]] = answer
                        self.lock.notify_all()

    def call(self, method, params=None, session=None, timeout=60):
        # Calls may come from more than one thread (a test server's handler).
        with self.send_lock:
            self.next += 1
            number = self.next
            message = {"id": number, "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        with self.lock:
            while number not in self.answers:
                if time.time() > deadline:
                    raise RuntimeError(method + " got no answer")
                self.lock.wait(1)
            answer = self.answers.pop(number)
        if "error" in answer:
            raise RuntimeError(method + ": " + json.dumps(answer["error"]))
        return answer.get("result", {})

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()

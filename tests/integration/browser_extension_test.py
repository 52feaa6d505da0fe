#!/usr/bin/env python3
"""The browser extension in headless Chromium, as a user meets it: a page on 127.0.0.1 sets a
cookie and links a file; the extension's menu handlers run in its service worker, a click on
the link starts a browser download, and everything must reach a recording instance through
the real native-messaging host, with referer and cookie, while the browser's own download is
cancelled; then `vantrel --no-gui` is the running instance, and last, with no instance
running, the host starts the real program itself; both take a chosen link into their lists.
DevTools are spoken over --remote-debugging-pipe. Exits 77 without Chromium."""

import argparse
import base64
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from polling import wait_for

EXTENSION_ID = "dmbmdddmpdnkkdempggcfdklbcinblgb"


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/files/"):
            body = b"PK\x03\x04 test file"
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Disposition", 'attachment; filename="test-file.zip"')
        else:
            body = (b"<html><head><title>Downloads</title></head><body>"
                    b"<a id='file' href='/files/test-file.zip'>The test file</a> "
                    b"<a id='other' href='/files/other.zip?a=1&amp;b=2'>Other; 100%</a>"
                    b"<img src='/files/pic.png' alt='Picture'> "
                    b"<a id='page' href='/files/no-script.zip'>Not for scripts</a></body></html>")
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Set-Cookie", "session=abc123; Path=/")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class DevTools:
    """The DevTools protocol over the pipe Chromium reads on fd 3 and writes on fd 4."""

    def __init__(self, to_browser, from_browser):
        self.out = to_browser
        self.inp = from_browser
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("no answer from the browser")
            chunk = os.read(self.inp, 65536)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def evaluate(self, session, expression, timeout=30):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, session, timeout)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")


def stop_program(pid):
    """Ends the program the host started (not a child of ours) and waits until it is gone."""
    try:
        os.kill(pid, signal.SIGTERM)
        deadline = time.time() + 15
        while time.time() < deadline:
            os.kill(pid, 0)
            time.sleep(0.2)
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--extension", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--vantrel", required=True)
    args = parser.parse_args()
    chromium = shutil.which("chromium")
    if not chromium:
        print("chromium is not installed")
        return 77

    home = tempfile.mkdtemp(prefix="vantrel-extension-")
    environment = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=f"{home}/runtime",
                       XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
                       XDG_CACHE_HOME=f"{home}/cache", QT_QPA_PLATFORM="offscreen")
    os.makedirs(f"{home}/runtime", mode=0o700)
    os.makedirs(f"{home}/config/Corvano")
    with open(f"{home}/config/Corvano/Vantrel.conf", "w") as settings:
        settings.write("[General]\nAcceptingTypes=ZIP\nAutoAddMode=0\nUseGetInfoWindow=FALSE\n"
                       "StartAdded=FALSE\nDropBoxType=0\n")
    received_file = f"{home}/received.jsonl"
    processes = []
    server = None
    program = None
    try:
        recorder = subprocess.Popen([args.recorder, received_file], env=environment,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        processes.append(recorder)
        assert recorder.stdout.readline().strip() == b"ready", "the recorder did not start"

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        page = f"http://127.0.0.1:{server.server_port}/"

        # The user's own manifest, in the profile folder (its host path must be absolute).
        profile = f"{home}/profile"
        hosts = f"{profile}/NativeMessagingHosts"
        os.makedirs(hosts)
        with open(f"{hosts}/com.corvano.vantrel.json", "w") as manifest:
            json.dump({"name": "com.corvano.vantrel", "description": "Vantrel", "path": os.path.abspath(args.host),
                       "type": "stdio",
                       "allowed_origins": [f"chrome-extension://{EXTENSION_ID}/"]}, manifest)

        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()

        def pipes():
            # Through high numbers first, in case a pipe end is itself 3 or 4.
            reading, writing = os.dup(to_browser_read) + 100, os.dup(from_browser_write) + 100
            os.dup2(to_browser_read, reading)
            os.dup2(from_browser_write, writing)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        browser = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", f"--user-data-dir={profile}", "--remote-debugging-pipe",
             # Nothing but the test's page: no updates, reports or lookups leave the machine.
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-domain-reliability", "--no-pings", "--metrics-recording-only",
             "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
             "--enable-unsafe-extension-debugging", f"--load-extension={args.extension}",
             f"--disable-extensions-except={args.extension}", "about:blank"],
            env=environment, pass_fds=(3, 4), preexec_fn=pipes,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(browser)
        os.close(to_browser_read)
        os.close(from_browser_write)
        tools = DevTools(to_browser_write, from_browser_read)

        def worker_target():
            targets = tools.call("Target.getTargets")["targetInfos"]
            return next((t for t in targets if t["type"] == "service_worker"
                         and t["url"].startswith(f"chrome-extension://{EXTENSION_ID}/")), None)

        worker = wait_for(worker_target, "the extension's service worker")
        session = tools.call("Target.attachToTarget",
                             {"targetId": worker["targetId"], "flatten": True})["sessionId"]

        def received():
            if not os.path.exists(received_file):
                return []
            with open(received_file) as f:
                return [json.loads(line) for line in f if line.strip()]

        # The page, so the browser has its cookie and a tab to collect links from.
        tab = tools.call("Target.createTarget", {"url": page})["targetId"]
        tab_session = tools.call("Target.attachToTarget", {"targetId": tab, "flatten": True})["sessionId"]
        wait_for(lambda: tools.evaluate(tab_session, "document.readyState") == "complete", "the page")

        wait_for(lambda: tools.evaluate(session, "typeof onMenuClicked === 'function'"),
                 "the extension's script")
        settings = tools.evaluate(session, "ask({type: 'settings'}).catch(e => String(e))")
        assert isinstance(settings, dict) and settings["ok"], f"the host does not answer: {settings}"

        # One link, as the menu entry sends it.
        answer = tools.evaluate(session, f"""onMenuClicked({{menuItemId: "vantrel-link",
            linkUrl: "{page}files/test-file.zip", linkText: "The test file\\r\\nMode=START",
            pageUrl: "{page}"}}, null)""")
        assert answer and answer["ok"], f"one link: {answer}"
        one = wait_for(received, "the link")[-1]["text"]
        assert one == (f"URL={page}files/test-file.zip\r\nComment=The test fileMode=START\r\n"
                       f"Referer={page}"), one

        # Every link of the page.
        answer = tools.evaluate(session, f"""chrome.tabs.query({{}}).then(tabs => {{
            const tab = tabs.find(t => t.url === "{page}");
            return tab ? onMenuClicked({{menuItemId: "vantrel-all"}}, tab)
                       : "no tab: " + JSON.stringify(tabs.map(t => t.url)); }})
            .then(answer => answer || chrome.action.getTitle({{}}))""")
        assert isinstance(answer, dict) and answer["ok"], f"all links: {answer}"
        everything = wait_for(lambda: len(received()) >= 2 and received()[1], "the links")["text"]
        assert everything.startswith("URL=vantrel://{7D7F50E2-69AE-49EF-91FE-164734FA26A8}/;r="), everything
        assert everything.endswith("\r\nOpera=true"), everything
        assert f";u0={page}files/test-file.zip;c0=The%20test%20file;" in everything, everything
        assert f";u1={page}files/other.zip?a%3D1&b%3D2;c1=Other%3B%20100%25;" in everything, everything
        assert f";u3={page}files/pic.png;c3=Picture" in everything, everything

        # Ctrl+Alt clicks: the page's own (dispatched by its script) are ignored, the user's
        # (real input events) hand the link over.
        count = len(received())
        tools.evaluate(tab_session, """(() => {
            const link = document.getElementById('page');
            link.addEventListener('click', event => event.preventDefault());
            link.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true,
                                                        ctrlKey: true, altKey: true}));
            return true; })()""")
        box = tools.evaluate(tab_session, """(() => {
            const r = document.getElementById('other').getBoundingClientRect();
            return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()""")
        for kind in ("mousePressed", "mouseReleased"):
            tools.call("Input.dispatchMouseEvent", {"type": kind, "x": box["x"], "y": box["y"],
                                                    "button": "left", "clickCount": 1,
                                                    "modifiers": 3}, tab_session)  # Alt | Ctrl
        clicked = wait_for(lambda: received()[count:], "the clicked link")[0]["text"]
        assert clicked == (f"URL={page}files/other.zip?a=1&b=2\r\nComment=Other; 100%25\r\n"
                           f"Referer={page}"), clicked
        time.sleep(1)
        assert not [r for r in received()[count:]
                    if r["text"].startswith(f"URL={page}files/no-script.zip")], received()

        # A click on the file's link: the browser's download goes to Vantrel with its cookie.
        count = len(received())
        tools.evaluate(tab_session, "document.getElementById('file').click()")
        try:
            command = wait_for(lambda: [r["text"] for r in received()[count:]
                                        if r["text"].startswith("Mode=DEFAULT")], "the download")[0]
        except AssertionError:
            print(received(), tools.evaluate(session, "chrome.downloads.search({})"),
                  tools.evaluate(session, "chrome.action.getTitle({})"))
            raise
        lines = dict(line.split("=", 1) for line in command.split("\r\n"))
        assert lines["URL"] == f"{page}files/test-file.zip", command
        assert lines["Referer"] == page, command
        assert base64.b64decode(lines["Cookie"]).decode() == "session=abc123", command
        assert lines["FileName"] == "test-file.zip", command
        assert "Path" not in lines and "Password" not in lines, command
        # ... and the browser's own download is cancelled: nothing of it is kept.
        wait_for(lambda: tools.evaluate(session, f"""chrome.downloads.search({{}}).then(items =>
            items.every(item => item.state !== "complete"))"""), "the cancelled download")
        time.sleep(1)
        leftovers = os.listdir(f"{home}/Downloads") if os.path.isdir(f"{home}/Downloads") else []
        assert not [f for f in leftovers if f.startswith("test-file")], leftovers

        # The program without windows as the running instance: a chosen link lands in its list.
        recorder.stdin.close()
        recorder.wait(15)
        list_file = f"{home}/data/Corvano/Vantrel/Vantrel.dat"
        log = f"{home}/runtime/vantrel/vt.log"
        headless_environment = {name: value for name, value in environment.items()
                                if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        headless = subprocess.Popen([args.vantrel, "--no-gui", "/L"], env=headless_environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(headless)
        wait_for(lambda: os.path.exists(log) and "AppData0: " in open(log).read(), "vantrel --no-gui")
        kept = f"{page}files/headless.zip"
        answer = tools.evaluate(session, f"""onMenuClicked({{menuItemId: "vantrel-link",
            linkUrl: "{kept}", linkText: "Headless", pageUrl: "{page}"}}, null)""", timeout=60)
        assert answer and answer["ok"], f"vantrel --no-gui: {answer}"
        in_list = lambda name: os.path.exists(list_file) and name in open(list_file, errors="replace").read()
        wait_for(lambda: in_list("headless.zip"), "the download in the list of vantrel --no-gui")
        headless.terminate()
        assert headless.wait(30) == 0, "vantrel --no-gui did not end cleanly"
        os.remove(log)

        # With no instance running, the host starts the program beside it, which takes the link.
        started = f"{page}files/started.zip"
        answer = tools.evaluate(session, f"""onMenuClicked({{menuItemId: "vantrel-link",
            linkUrl: "{started}", linkText: "Started", pageUrl: "{page}"}}, null)""", timeout=60)
        assert answer and answer["ok"], f"the started program: {answer}"
        lock = f"{home}/runtime/vantrel/instance.lock"
        program = int(wait_for(lambda: os.path.exists(lock) and open(lock).read().split("\n")[0],
                               "the program's lock"))
        wait_for(lambda: in_list("started.zip"), "the download in the started program's list")

        print("browser extension: 6 passed, 0 failed")
        return 0
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        if program:
            stop_program(program)
        if server:
            server.shutdown()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the window's tests (window_tests.exe, under Wine) against a server of this script's own on
127.0.0.1, then compares the window's copies of a few corpus pages with what the Linux
vantrel-links lists for the same pages and options. Fails on any failed test or difference.

Also starts vantrel.exe itself twice: the second start must end at once, silently, with status 0,
while the first keeps running.

Usage: window-under-wine.py WINE WINDOW_TESTS_EXE VANTREL_EXE LINUX_VANTREL_LINKS [CORPUS_DIR]
Wine's prefix is WINEPREFIX from the environment. The window shows on a virtual X server (Xvfb)
of the script's own."""
import http.server
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time

wine, tests, program, linux = sys.argv[1:5]
corpus = pathlib.Path(sys.argv[5]) if len(sys.argv) > 5 else None
# The window's default title and link (cmake/Settings.cmake), which the copies are made with.
TITLE, LINK = "www.example.com", "https://www.example.com/"
CORPUS_PAGES = 4

GALLERY = (b'<html><IMG SRC="pics/a.jpg"><img src=\'/top/b.GIF\'>\r\n<img src="//cdn.example/c.png">'
           b'<img src="\xe5\x9b\xbe/\xe7\x89\x87.jpg"><img src="pics/A.JPG"></html>')
PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x10\x00\x00\x00\x08\x08\x06\x00\x00\x00"
       b"\x00\x00\x00\x00" + b"\x00" * 64)
GIF = b"GIF89a\x03\x00\x02\x00\x80\x00\x00" + b"\x00" * 64
MANY = b"".join(b'<img src="/p/%d.jpg">\n' % n for n in range(100000, 349000))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, status, body, content_type="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/gallery/page.html":
            return self.answer(200, GALLERY)
        if self.path == "/pics/a.png":
            return self.answer(200, PNG, "image/png")
        if self.path == "/pics/b.gif":
            return self.answer(200, GIF, "image/gif")
        if self.path == "/pics/text.jpg":
            return self.answer(200, b"<html>not a picture</html>")
        if self.path == "/gallery/thorough.html":
            return self.answer(200, b'<html><img srcset="x.jpg 1x, y.jpg 2x">'
                                    b'<div style="background-image:url(bg.png)"></div></html>')
        if self.path == "/empty":
            return self.answer(200, b"<html><p>no pictures</p></html>")
        if self.path == "/many":
            return self.answer(200, MANY)
        if self.path == "/slow":
            # A page that trickles in until the client gives up on it.
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "10000000")
            self.end_headers()
            try:
                for _ in range(600):
                    self.wfile.write(b'<img src="/s.jpg">' * 64)
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
            self.close_connection = True
            return
        if self.path.startswith("/corpus/") and corpus:
            page = corpus / self.path[len("/corpus/"):]
            if page.is_file():
                return self.answer(200, page.read_bytes())
        return self.answer(404, b'<img src="/missing/picture.gif">')

    def log_message(self, *args):
        pass


def check_single_instance(env):
    """Starts the program, then a second copy; gives the number of failures."""
    first = subprocess.Popen([wine, program], env=env)
    try:
        time.sleep(5)  # the first has taken the guard and shows its window
        if first.poll() is not None:
            print(f"FAILED: vantrel.exe ended at once with {first.returncode}")
            return 1
        second = subprocess.run([wine, program], env=env, capture_output=True, timeout=60)
        if second.returncode != 0 or second.stdout or first.poll() is not None:
            print(f"FAILED: a second vantrel.exe exited {second.returncode}, printed "
                  f"{second.stdout!r}, the first {'ended' if first.poll() is not None else 'runs'}")
            return 1
        print("vantrel.exe: a second start ended silently while the first ran")
        return 0
    finally:
        first.terminate()
        first.wait()


def main():
    if shutil.which("Xvfb") is None:
        print("Xvfb missing: the window is not tested")
        return 77
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    output = pathlib.Path(tempfile.mkdtemp(prefix="vantrel-window-"))
    names = []
    if corpus and (corpus / "index.tsv").exists():
        names = [p.name for p in sorted(corpus.glob("*.html"))[:CORPUS_PAGES]]
    env = dict(os.environ, WINEDEBUG="-all", no_proxy="127.0.0.1", NO_PROXY="127.0.0.1",
               LC_ALL="zh_CN.UTF-8", LANG="zh_CN.UTF-8", VANTREL_TEST_SERVER=base,
               VANTREL_TEST_OUTPUT=str(output), VANTREL_TEST_CORPUS=" ".join(names))
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"):
        env.pop(name, None)
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        env["DISPLAY"] = ":" + display.readline().strip()
    started = time.monotonic()
    try:
        done = subprocess.run([wine, tests], env=env, timeout=240)
        guard_failures = check_single_instance(env)
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(f"window tests under Wine: {time.monotonic() - started:.1f} s")
    failures = (0 if done.returncode == 0 else 1) + guard_failures
    if not os.access(linux, os.X_OK):
        print(f"{linux} missing: the copies are not compared with vantrel-links")
        names = []
    for name in names:
        for suffix, options in (("html", ["--format", "html", "--filter", "all"]),
                                ("ubb", ["--format", "ubb", "--filter", "jpg"])):
            want = subprocess.run([linux, *options, "--title", TITLE, "--link", LINK,
                                   f"{base}/corpus/{name}"], capture_output=True, env=env,
                                  timeout=60).stdout
            copied = output / f"{name}.{suffix}"
            got = copied.read_bytes().replace(b"\r\n", b"\n") if copied.exists() else None
            if got != want:
                failures += 1
                print(f"DIFFERS: {name} as {suffix}: window {len(got or b'')} bytes, "
                      f"vantrel-links {len(want)} bytes")
    print(f"corpus pages compared with vantrel-links: {len(names)}, differences: "
          f"{failures - (done.returncode != 0) - guard_failures}")
    server.shutdown()
    return 1 if failures else 0


sys.exit(main())

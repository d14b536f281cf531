#!/usr/bin/env python3
"""Runs vantrel-links (Linux) and vantrel-links.exe (under Wine) on the same saved pages, lists and
fetches, and fails unless both print the same bytes and exit alike. The fetches go to a server of
this script's own on 127.0.0.1, which also checks the agent text each build sends.

Usage: compare-with-linux.py LINUX_BINARY WINDOWS_EXE WINE [CORPUS_DIR]
Wine's prefix is WINEPREFIX from the environment, as for any Wine program."""
import http.server
import os
import pathlib
import subprocess
import sys
import tempfile
import threading

linux, windows, wine = sys.argv[1:4]
corpus = pathlib.Path(sys.argv[4]) if len(sys.argv) > 4 else None
repo = pathlib.Path(__file__).resolve().parents[2]
env = dict(os.environ, WINEDEBUG="-all", no_proxy="127.0.0.1", NO_PROXY="127.0.0.1")
for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"):
    env.pop(name, None)

GALLERY = (b'<html><IMG SRC="pics/a.jpg"><img src=\'/top/b.GIF\'>\r\n<img src="//cdn.example/c.png">'
           b'<img src="\xe5\x9b\xbe/\xe7\x89\x87.jpg"><img src="pics/A.JPG"></html>')
agents = []


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        agents.append(self.headers.get("User-Agent"))
        if self.path == "/old":
            self.send_response(302)
            self.send_header("Location", "/gallery/page.html")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        status = 200 if self.path == "/gallery/page.html" else 404
        body = GALLERY if status == 200 else b'<img src="/missing/picture.gif">'
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def run(binary, args, stdin=b""):
    command = [wine, binary] if binary == windows else [binary]
    done = subprocess.run(command + args, input=stdin, capture_output=True, env=env, timeout=120)
    return done.returncode, done.stdout


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    work = pathlib.Path(tempfile.mkdtemp(prefix="vantrel-windows-"))
    listing = work / "list.txt"
    listing.write_bytes(b"http://h/1.jpg\r\n\r\nhttp://h/2.JPG\nhttp://h/[x].jpg\n")

    pages = sorted(p for p in (repo / "tests/fuzz/corpus/fuzz_extract_links").glob("*")
                   if p.is_file())
    if corpus and (corpus / "index.tsv").exists():
        pages += sorted(corpus.glob("*.html"))[:20]
    runs = []
    for page in pages:
        runs.append((["--page", str(page), "http://h.example/dir/page.html"], b""))
        runs.append((["--page", "-", "--format", "html", "--title", "T", "--link", "http://l/",
                      "--filter", "jpg", "http://h.example/"], page.read_bytes()))
    runs += [
        (["--list", str(listing), "--format", "ubb"], b""),
        (["--list", "-", "--filter", "jpg"], listing.read_bytes()),
        ([base + "/old"], b""),
        ([base + "/nothing-here"], b""),
        (["http://127.0.0.1:1/"], b""),
        (["--version"], b""),
        (["--frobnicate"], b""),
        (["-h"], b""),
        (["--filter=jpg,png", "--format", "markdown", "--title", "T", base + "/gallery/page.html"],
         b""),
        (["--format", "bbcode-linked", "--list", str(listing)], b""),
        (["--template", "{n} {name} [img]{address}[/img]", base + "/old"], b""),
        (["--json", "--", base + "/gallery/page.html"], b""),
        # Several pages at once, in input order, one of them failing.
        ([base + "/gallery/page.html", "-i", "-", "-P", "3", "-qf"],
         f"# pages\n{base}/old\n\n{base}/nothing-here\nhttp://127.0.0.1:1/\n".encode()),
    ]
    failures = 0
    for args, stdin in runs:
        want, got = run(linux, args, stdin), run(windows, args, stdin)
        if want != got:
            failures += 1
            print(f"DIFFERENT: {args}\n  linux:   {want!r:.300}\n  windows: {got!r:.300}")
    server.shutdown()
    strangers = {agent for agent in agents if agent != "Internet Explorer 6.0"}
    if strangers:
        failures += 1
        print(f"agent texts other than the designed one: {strangers}")
    print(f"{len(runs)} runs compared, {failures} differences")
    return 1 if failures else 0


sys.exit(main())

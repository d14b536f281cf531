#!/usr/bin/python3
"""Checks `vantrel-links --thorough --page` against a reference built on html5lib, a real HTML5
parser, over every page of a saved corpus (index.tsv: file, original path, blob, size, address).

The reference applies the thorough rules to the elements of html5lib's tree, taken in the order
the parser created them (document order, also where tables move elements about), with its own
URL, srcset and CSS (tinycss2) readings. Prints the agreement; exits 1 on any difference, 77 when
html5lib or tinycss2 is missing.

Usage: thorough-reference.py VANTREL_LINKS CORPUS_DIR
"""
import os
import re
import subprocess
import sys

try:
    import html5lib
    import tinycss2
    from html5lib.constants import namespaces
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

HTML, SVG, XLINK = namespaces["html"], namespaces["svg"], namespaces["xlink"]
LAZY = ["data-src", "data-original", "data-lazy-src", "data-lazy", "data-url",
        "data-hi-res-src", "data-full-src"]
PICTURE_SUFFIXES = (".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".avif")
DROPPED = {"data", "javascript", "mailto", "about", "blob"}
DEFAULT_PORTS = {"http": 80, "https": 443, "ws": 80, "wss": 443, "ftp": 21}
SPECIAL = set(DEFAULT_PORTS) | {"file"}
ASCII_SPACE = " \t\n\f\r"

# ---------------------------------------------------------------------------------------------
# The URL standard's basic parser, written after its state machine, with the same few
# simplifications as the scanner (file: like other special schemes with an empty host allowed,
# IPv6 hosts only checked and lower-cased, no Unicode case mapping before Punycode, spaces in
# opaque paths percent-encoded).

C0 = {chr(c) for c in range(0x20)}
FRAGMENT_SET = set(' "<>`')
QUERY_SET = set(' "#<>')
SPECIAL_QUERY_SET = QUERY_SET | {"'"}
PATH_SET = QUERY_SET | set("?^`{}")
USERINFO_SET = PATH_SET | set("/:;=@[\\]|")
FORBIDDEN_HOST = set("\0\t\n\r #/:<>?@[\\]^|")


def encode(text, extra):
    out = []
    for ch in text:
        if ch in C0 or ord(ch) > 0x7E or ch in extra:
            out.extend("%%%02X" % b for b in ch.encode("utf-8"))
        else:
            out.append(ch)
    return "".join(out)


class Url:
    def __init__(self):
        self.scheme = ""
        self.username = ""
        self.password = ""
        self.host = None
        self.port = None
        self.path = []  # segments, or a string for an opaque path
        self.query = None
        self.fragment = None

    def special(self):
        return self.scheme in SPECIAL

    def href(self):
        out = self.scheme + ":"
        if self.host is not None:
            out += "//"
            if self.username or self.password:
                out += self.username + (":" + self.password if self.password else "") + "@"
            out += self.host
            if self.port is not None:
                out += ":" + str(self.port)
        out += self.path if isinstance(self.path, str) else "".join("/" + s for s in self.path)
        if self.query is not None:
            out += "?" + self.query
        if self.fragment is not None:
            out += "#" + self.fragment
        return out

    def path_text(self):
        return self.path if isinstance(self.path, str) else "".join("/" + s for s in self.path)


def ipv4_number(part):
    if part == "":
        return None
    radix = 10
    if len(part) >= 2 and part[:2] in ("0x", "0X"):
        part, radix = part[2:], 16
    elif len(part) >= 2 and part[0] == "0":
        part, radix = part[1:], 8
    if part == "":
        return 0
    try:
        if not all(c in "0123456789abcdefABCDEF"[: radix if radix != 16 else 22] for c in part):
            return None
        return int(part, radix)
    except ValueError:
        return None


def ends_in_number(host):
    parts = host.split(".")
    if parts[-1] == "" and len(parts) > 1:
        parts.pop()
    last = parts[-1]
    return last != "" and (last.isdigit() and last.isascii() or ipv4_number(last) is not None)


def parse_ipv4(host):
    parts = host.split(".")
    if parts[-1] == "" and len(parts) > 1:
        parts.pop()
    if len(parts) > 4:
        return None
    numbers = [ipv4_number(p) for p in parts]
    if any(n is None for n in numbers) or any(n > 255 for n in numbers[:-1]):
        return None
    if numbers[-1] >= 256 ** (5 - len(numbers)):
        return None
    value = numbers[-1] + sum(n * 256 ** (3 - i) for i, n in enumerate(numbers[:-1]))
    return ".".join(str((value >> s) & 255) for s in (24, 16, 8, 0))


def percent_decode(text):
    data = text.encode("utf-8")
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i:i + 1] == b"%" and len(data[i + 1:i + 3]) == 2 and all(
                chr(c) in "0123456789abcdefABCDEF" for c in data[i + 1:i + 3]):
            out.append(int(data[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


def parse_host(text, special, scheme):
    if text.startswith("["):
        if not text.endswith("]") or len(text) < 3:
            return None
        if any(c not in "0123456789abcdefABCDEF:." for c in text[1:-1]):
            return None
        return text.lower()
    if not special:
        if any(c in FORBIDDEN_HOST for c in text):
            return None
        return encode(text, set())
    try:
        domain = percent_decode(text).decode("utf-8")
    except UnicodeDecodeError:
        return None
    for dot in "\u3002\uff0e\uff61":
        domain = domain.replace(dot, ".")
    labels = []
    for label in domain.split("."):
        lowered = "".join(c.lower() if c.isascii() else c for c in label)
        if lowered.isascii():
            labels.append(lowered)
        else:
            labels.append("xn--" + lowered.encode("punycode").decode("ascii"))
    ascii = ".".join(labels)
    if ascii == "":
        return "" if scheme == "file" else None
    if any(c in FORBIDDEN_HOST or c in C0 or c in "%\x7f" for c in ascii):
        return None
    if ends_in_number(ascii):
        return parse_ipv4(ascii)
    if scheme == "file" and ascii == "localhost":
        return ""
    return ascii


def is_single_dot(s):
    return s == "." or s.lower() == "%2e"


def is_double_dot(s):
    return s.lower() in ("..", ".%2e", "%2e.", "%2e%2e")


def parse_url(text, base):
    """The state machine of the basic URL parser; None for failure."""
    text = text.strip("".join(chr(c) for c in range(0x21)))
    text = text.replace("\t", "").replace("\n", "").replace("\r", "")
    url = Url()
    state = "scheme start"
    buffer = ""
    at_sign = False
    password_seen = False
    inside_brackets = False
    pointer = 0
    n = len(text)

    while True:
        c = text[pointer] if pointer < n else None  # None is the end of the input
        remaining = text[pointer + 1:]
        sep = c == "/" or (url.special() and c == "\\")
        if state == "scheme start":
            if c is not None and c.isascii() and c.isalpha():
                buffer += c.lower()
                state = "scheme"
            else:
                state = "no scheme"
                pointer -= 1
        elif state == "scheme":
            if c is not None and c.isascii() and (c.isalnum() or c in "+-."):
                buffer += c.lower()
            elif c == ":":
                url.scheme = buffer
                buffer = ""
                if url.scheme in DROPPED:
                    return None
                if url.scheme == "file":
                    if remaining[:1] in ("/", "\\") and remaining[1:2] in ("/", "\\"):
                        pointer += 2
                        state = "authority"
                        url.host = ""
                    elif base is not None and base.scheme == "file":
                        state = "relative"
                    else:
                        url.host = ""
                        state = "path start"
                elif url.special() and base is not None and base.scheme == url.scheme:
                    state = "special relative or authority"
                elif url.special():
                    state = "special authority slashes"
                elif remaining.startswith("/"):
                    state = "path or authority"
                    pointer += 1
                else:
                    url.path = ""
                    state = "opaque path"
            else:
                buffer = ""
                state = "no scheme"
                pointer = -1
        elif state == "no scheme":
            if base is None or isinstance(base.path, str):
                return None
            state = "relative"
            url.scheme = base.scheme
            pointer -= 1
        elif state == "special relative or authority":
            if c == "/" and remaining.startswith("/"):
                state = "special authority ignore slashes"
                pointer += 1
            else:
                state = "relative"
                pointer -= 1
        elif state == "path or authority":
            if c == "/":
                state = "authority"
            else:
                state = "path"
                pointer -= 1
        elif state == "relative":
            url.scheme = base.scheme
            if c == "/" or (url.special() and c == "\\"):
                state = "relative slash"
            else:
                url.username, url.password = base.username, base.password
                url.host, url.port = base.host, base.port
                url.path = list(base.path)
                url.query = base.query
                if c == "?":
                    url.query = ""
                    state = "query"
                elif c == "#":
                    url.fragment = ""
                    state = "fragment"
                elif c is not None:
                    url.query = None
                    if url.path:
                        url.path.pop()
                    state = "path"
                    pointer -= 1
        elif state == "relative slash":
            if url.special() and c in ("/", "\\"):
                state = "special authority ignore slashes"
            elif c == "/":
                state = "authority"
            else:
                url.username, url.password = base.username, base.password
                url.host, url.port = base.host, base.port
                state = "path"
                pointer -= 1
        elif state == "special authority slashes":
            state = "special authority ignore slashes"
            if c == "/" and remaining.startswith("/"):
                pointer += 1
            else:
                pointer -= 1
        elif state == "special authority ignore slashes":
            if c not in ("/", "\\"):
                state = "authority"
                pointer -= 1
        elif state == "authority":
            if c == "@":
                if at_sign:
                    buffer = "%40" + buffer
                at_sign = True
                for ch in buffer:
                    if ch == ":" and not password_seen:
                        password_seen = True
                        continue
                    if password_seen:
                        url.password += encode(ch, USERINFO_SET)
                    else:
                        url.username += encode(ch, USERINFO_SET)
                buffer = ""
            elif c is None or c in "/?#" or (url.special() and c == "\\"):
                if at_sign and buffer == "":
                    return None
                pointer -= len(buffer) + 1
                buffer = ""
                state = "host"
            else:
                buffer += c
        elif state == "host":
            if c == ":" and not inside_brackets:
                if buffer == "":
                    return None
                host = parse_host(buffer, url.special(), url.scheme)
                if host is None:
                    return None
                url.host = host
                buffer = ""
                state = "port"
            elif c is None or c in "/?#" or (url.special() and c == "\\"):
                pointer -= 1
                if url.special() and url.scheme != "file" and buffer == "":
                    return None
                host = parse_host(buffer, url.special(), url.scheme)
                if host is None:
                    return None
                url.host = host
                buffer = ""
                state = "path start"
            else:
                if c == "[":
                    inside_brackets = True
                if c == "]":
                    inside_brackets = False
                buffer += c
        elif state == "port":
            if c is not None and c.isascii() and c.isdigit():
                buffer += c
            elif c is None or c in "/?#" or (url.special() and c == "\\"):
                if buffer != "":
                    port = int(buffer)
                    if port > 65535:
                        return None
                    url.port = None if DEFAULT_PORTS.get(url.scheme) == port else port
                    buffer = ""
                state = "path start"
                pointer -= 1
            else:
                return None
        elif state == "path start":
            if url.special():
                state = "path"
                if c not in ("/", "\\"):
                    pointer -= 1
            elif c == "?":
                url.query = ""
                state = "query"
            elif c == "#":
                url.fragment = ""
                state = "fragment"
            elif c is not None:
                state = "path"
                if c != "/":
                    pointer -= 1
        elif state == "path":
            if c is None or sep or c in "?#":
                if is_double_dot(buffer):
                    if url.path:
                        url.path.pop()
                    if not sep:
                        url.path.append("")
                elif is_single_dot(buffer) and not sep:
                    url.path.append("")
                elif not is_single_dot(buffer):
                    url.path.append(buffer)
                buffer = ""
                if c == "?":
                    url.query = ""
                    state = "query"
                elif c == "#":
                    url.fragment = ""
                    state = "fragment"
            else:
                buffer += encode(c, PATH_SET)
        elif state == "opaque path":
            if c == "?":
                url.query = ""
                state = "query"
            elif c == "#":
                url.fragment = ""
                state = "fragment"
            elif c is not None:
                url.path += encode(c, {" "})
        elif state == "query":
            if c == "#" or c is None:
                url.query += encode(buffer, SPECIAL_QUERY_SET if url.special() else QUERY_SET)
                buffer = ""
                if c == "#":
                    url.fragment = ""
                    state = "fragment"
            else:
                buffer += c
        elif state == "fragment":
            if c is not None:
                url.fragment += encode(c, FRAGMENT_SET)
        # The standard's loop: stop once a run leaves the pointer on the end of the input.
        if pointer >= n:
            break
        pointer += 1
    return url


# ---------------------------------------------------------------------------------------------
# srcset, after the HTML standard's "parse a srcset attribute".

def valid_integer(s):
    return s != "" and s.isascii() and s.isdigit()


def valid_float(s):
    return re.fullmatch(r"-?(\d+|\d+\.\d+|\.\d+)([eE][+-]?\d+)?", s) is not None


def parse_srcset(text):
    candidates = []
    pos, n = 0, len(text)
    while True:
        while pos < n and (text[pos] in ASCII_SPACE or text[pos] == ","):
            pos += 1
        if pos >= n:
            return candidates
        start = pos
        while pos < n and text[pos] not in ASCII_SPACE:
            pos += 1
        url = text[start:pos]
        descriptors = []
        if url.endswith(","):
            url = url.rstrip(",")
        else:
            while pos < n and text[pos] in ASCII_SPACE:
                pos += 1
            current, state = "", "in descriptor"
            while True:
                c = text[pos] if pos < n else None
                if state == "in descriptor":
                    if c is not None and c in ASCII_SPACE:
                        if current:
                            descriptors.append(current)
                        current, state = "", "after descriptor"
                    elif c == ",":
                        pos += 1
                        if current:
                            descriptors.append(current)
                        break
                    elif c == "(":
                        current += c
                        state = "in parens"
                    elif c is None:
                        if current:
                            descriptors.append(current)
                        break
                    else:
                        current += c
                elif state == "in parens":
                    if c == ")":
                        current += c
                        state = "in descriptor"
                    elif c is None:
                        descriptors.append(current)
                        break
                    else:
                        current += c
                else:  # after descriptor
                    if c is None:
                        break
                    if c not in ASCII_SPACE:
                        state = "in descriptor"
                        pos -= 1
                pos += 1
        width = density = height = None
        error = False
        for d in descriptors:
            kind, value = d[-1], d[:-1]
            if kind == "w" and valid_integer(value):
                if width is not None or density is not None or int(value) == 0:
                    error = True
                width = int(value)
            elif kind == "x" and valid_float(value):
                if width is not None or density is not None or height is not None:
                    error = True
                density = float(value)
                if density < 0:
                    error = True
            elif kind == "h" and valid_integer(value):
                if height is not None or density is not None or int(value) == 0:
                    error = True
                height = int(value)
            else:
                error = True
        if height is not None and width is None:
            error = True
        if not error:
            candidates.append((url, width, 1.0 if density is None else density))


# ---------------------------------------------------------------------------------------------
# CSS: background and background-image declarations, read with tinycss2.

DECLARATION_AT_RULES = {"font-face", "page", "counter-style", "property", "font-feature-values",
                        "viewport"}


def urls_in(tokens):
    for token in tokens:
        if token.type == "url":
            yield token.value
        elif token.type == "function":
            if token.lower_name == "url":
                args = [t for t in token.arguments if t.type not in ("whitespace", "comment")]
                if len(args) == 1 and args[0].type == "string":
                    yield args[0].value
            else:
                yield from urls_in(token.arguments)
        elif token.type in ("() block", "[] block", "{} block"):
            yield from urls_in(token.content)


def declaration_urls(declarations):
    for item in declarations:
        if item.type == "declaration" and item.lower_name in ("background", "background-image"):
            yield from urls_in(item.value)


def rule_urls(rules):
    for rule in rules:
        if rule.type == "qualified-rule":
            yield from declaration_urls(tinycss2.parse_declaration_list(rule.content))
        elif rule.type == "at-rule" and rule.content is not None:
            if rule.lower_at_keyword in DECLARATION_AT_RULES:
                yield from declaration_urls(tinycss2.parse_declaration_list(rule.content))
            else:
                yield from rule_urls(tinycss2.parse_rule_list(rule.content))


# ---------------------------------------------------------------------------------------------
# The rules, over html5lib's elements in the order of their creation.

def ascii_lower(text):
    return "".join(c.lower() if c.isascii() else c for c in text)


def make_tree_builder():
    base_class = html5lib.getTreeBuilder("etree")

    class Recording(base_class):
        # Every element the parser makes from a tag goes through elementClass.
        def __init__(self, *args, **kwargs):
            self.created = []
            super().__init__(*args, **kwargs)
            make = self.elementClass

            def record(name, namespace=None):
                element = make(name, namespace)
                self.created.append(element)
                return element

            self.elementClass = record

        def reset(self):
            super().reset()
            self.created.clear()

    return Recording


def reference_links(page_bytes, page_address):
    text = page_bytes.decode("utf-8", "replace")
    parser = html5lib.HTMLParser(tree=make_tree_builder())
    parser.parse(text)
    elements = parser.tree.created
    page_url = parse_url(page_address, None)
    base = page_url
    for element in elements:
        if element.namespace == HTML and element.name == "base" and "href" in element.attributes:
            parsed = parse_url(element.attributes["href"], page_url)
            if parsed is not None:
                base = parsed
            break

    def resolve(value):
        if value.strip("".join(chr(c) for c in range(0x21))) == "":
            return None
        url = parse_url(value, base)
        return url

    def resolved(value):
        url = resolve(value)
        return url.href() if url is not None else None

    def best_candidate(values):
        candidates = []
        for value in values:
            if value is not None:
                candidates.extend(parse_srcset(value))
        any_width = any(w is not None for _, w, _ in candidates)
        best, best_size = None, None
        for url, width, density in candidates:
            if any_width and width is None:
                continue
            size = width if any_width else density
            if best is not None and size <= best_size:
                continue
            href = resolved(url)
            if href is not None:
                best, best_size = href, size
        return best

    def has_picture_ancestor(element):
        node = element.parent
        while node is not None:
            if getattr(node, "namespace", None) == HTML and node.name == "picture":
                return True
            node = node.parent
        return False

    out, seen = [], set()

    def add(href):
        if href is not None and href not in seen:
            seen.add(href)
            out.append(href)

    for element in elements:
        attrs = element.attributes
        name, ns = element.name, element.namespace
        if ns == HTML and name == "img":
            href = best_candidate([attrs.get("srcset"), attrs.get("data-srcset"),
                                   attrs.get("data-lazy-srcset")])
            for lazy in LAZY:
                if href is None and lazy in attrs:
                    href = resolved(attrs[lazy])
            if href is None and "src" in attrs:
                href = resolved(attrs["src"])
            add(href)
        elif ns == HTML and name == "source" and has_picture_ancestor(element):
            add(best_candidate([attrs.get("srcset"), attrs.get("data-srcset")]))
        elif ns == HTML and name == "a" and "href" in attrs:
            url = resolve(attrs["href"])
            if url is not None and ascii_lower(url.path_text()).endswith(PICTURE_SUFFIXES):
                add(url.href())
        elif ns == HTML and name == "meta" and "content" in attrs:
            if (ascii_lower(attrs.get("property", "")) == "og:image" or
                    ascii_lower(attrs.get("name", "")) == "twitter:image"):
                add(resolved(attrs["content"]))
        elif ns == HTML and name == "link" and "href" in attrs:
            if any(ascii_lower(t) == "image_src" for t in re.split("[ \t\n\f\r]+", attrs.get("rel", ""))):
                add(resolved(attrs["href"]))
        elif ns == HTML and name == "input" and "src" in attrs:
            if ascii_lower(attrs.get("type", "")) == "image":
                add(resolved(attrs["src"]))
        elif ns == HTML and name == "video" and "poster" in attrs:
            add(resolved(attrs["poster"]))
        elif ns == SVG and name == "image":
            href = resolved(attrs["href"]) if "href" in attrs else None
            xlink = "{%s}href" % XLINK
            if href is None and xlink in attrs:
                href = resolved(attrs[xlink])
            add(href)
        if "style" in attrs:
            for url in declaration_urls(tinycss2.parse_declaration_list(attrs["style"])):
                add(resolved(url))
        if name == "style":
            sheet = element._element.text or ""
            for url in rule_urls(tinycss2.parse_stylesheet(sheet)):
                add(resolved(url))
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, corpus = sys.argv[1], sys.argv[2]
    index = os.path.join(corpus, "index.tsv")
    if not os.path.exists(index):
        print(f"skipped: no corpus at {corpus}")
        return 77
    pages = identical = 0
    ours_total = theirs_total = common_total = 0
    with open(index, encoding="utf-8") as rows:
        next(rows)
        for row in rows:
            fields = row.rstrip("\n").split("\t")
            file, address = fields[0], fields[4]
            path = os.path.join(corpus, file)
            with open(path, "rb") as f:
                page = f.read()
            want = reference_links(page, address)
            got = subprocess.run([program, "--thorough", "--page", path, address],
                                 capture_output=True, check=True).stdout.decode("ascii")
            got = got.splitlines()
            pages += 1
            common = len(set(want) & set(got))
            ours_total += len(got)
            theirs_total += len(want)
            common_total += common
            if want == got:
                identical += 1
            else:
                print(f"{file} ({address}): reference {len(want)}, thorough {len(got)}, "
                      f"common {common}")
                for line in sorted(set(want) - set(got))[:5]:
                    print(f"  only in the reference: {line}")
                for line in sorted(set(got) - set(want))[:5]:
                    print(f"  only in thorough mode: {line}")
                if set(want) == set(got):
                    print("  same addresses in another order")
    print(f"pages identical: {identical} of {pages}; addresses in common: {common_total} "
          f"(reference {theirs_total}, thorough mode {ours_total})")
    return 0 if identical == pages else 1


sys.exit(main())

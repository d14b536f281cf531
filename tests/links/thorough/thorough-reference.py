#!/usr/bin/python3
"""Checks `vantrel-links --thorough --page` against a reference built on html5lib, a real HTML5
parser, over every page of a saved corpus (index.tsv: file, original path, blob, size, address).

The reference applies the thorough rules to the elements of html5lib's tree, taken in the order
the parser created them (document order, also where tables move elements about), with its own
URL, srcset, CSS (tinycss2: a sheet's backgrounds where their @media holds and a selector fits an
element) and script (json and string literals) readings. Prints the agreement per kind (markup,
style, json-ld, script); exits 1 on any difference, 77 when html5lib or tinycss2 is missing.

Usage: thorough-reference.py VANTREL_LINKS CORPUS_DIR
"""
import json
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
# Where an <img> keeps its picture, in the order read; "srcset" stands for the largest
# candidate of all the SRCSETS together.
IMG_SOURCES = ["data-old-hires", "data-a-hires", "data-zoom-image", "data-product-hdimage-source",
               "data-high-dpi", "data-srclarge", "data-hi-res-src", "data-full-src",
               "data-orig-file", "data-large-file", "zoomfile", "bpic", "data-croporisrc",
               "data-original-url", "data-actualsrc",
               "data-src", "data-original", "data-lazy-src", "data-lazy", "data-url",
               "data-lazyload", "data-ks-lazyload", "file", "data-mcesrc", "data-wf-src",
               "srcset", "src"]
SRCSETS = ["srcset", "data-srcset", "data-lazy-srcset", "data-src-set"]
BACKGROUND_ELEMENTS = {"body", "table", "td", "th"}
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
# Which sheet backgrounds a browser shows: the rule's @media must hold on a 1920x1080 screen and
# the rightmost compound of one of its selectors must fit an element of the page.

SCREEN = {"width": 1920, "height": 1080, "device-width": 1920, "device-height": 1080,
          "aspect-ratio": 1920 / 1080, "device-aspect-ratio": 1920 / 1080, "resolution": 1,
          "device-pixel-ratio": 1, "color": 8, "monochrome": 0, "grid": 0, "color-index": 0}
SCREEN_KEYWORDS = {"orientation": "landscape", "prefers-color-scheme": "light",
                   "prefers-reduced-motion": "no-preference", "prefers-contrast": "no-preference",
                   "prefers-reduced-transparency": "no-preference", "hover": "hover",
                   "any-hover": "hover", "pointer": "fine", "any-pointer": "fine",
                   "display-mode": "browser", "forced-colors": "none", "inverted-colors": "none",
                   "update": "fast", "color-gamut": "srgb", "overflow-block": "scroll",
                   "overflow-inline": "scroll"}
UNITS = {"": 1, "px": 1, "dppx": 1, "x": 1, "em": 16, "rem": 16, "dpi": 1 / 96, "dpcm": 2.54 / 96}
NEVER_AT_REST = {"hover", "focus", "active", "focus-within", "visited", "focus-visible", "target",
                 "checked", "-moz-focusring"}


def css_number(text):
    text = text.strip()
    if "/" in text:
        a, b = (css_number(t) for t in text.split("/", 1))
        return None if a is None or not b else a / b
    m = re.match(r"([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)([a-z]*)$", text)
    if not m or m.group(2) not in UNITS:
        return None
    return float(m.group(1)) * UNITS[m.group(2)]


def screen_value(name):
    name = name.strip()
    if name.startswith("-webkit-"):
        name = name[8:]
    return SCREEN.get(name)


def compare(a, op, b):
    return {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b}.get(op, a == b)


def feature_holds(feature):
    feature = feature.strip()
    if ":" in feature:
        name, value = (t.strip() for t in feature.split(":", 1))
        if name in SCREEN_KEYWORDS:
            return value == SCREEN_KEYWORDS[name]
        op = "="
        if name.startswith("-webkit-"):
            name = name[8:]
        if name.startswith("min-"):
            op, name = ">=", name[4:]
        elif name.startswith("max-"):
            op, name = "<=", name[4:]
        screen, asked = screen_value(name), css_number(value)
        return screen is not None and asked is not None and compare(screen, op, asked)
    parts = re.split(r"(<=|>=|<|>|=)", feature)
    if len(parts) == 5:
        low, high, screen = css_number(parts[0]), css_number(parts[4]), screen_value(parts[2])
        return None not in (low, high, screen) and compare(low, parts[1], screen) and \
            compare(screen, parts[3], high)
    if len(parts) == 3:
        if screen_value(parts[0]) is not None and css_number(parts[2]) is not None:
            return compare(screen_value(parts[0]), parts[1], css_number(parts[2]))
        if screen_value(parts[2]) is not None and css_number(parts[0]) is not None:
            flip = {"<": ">", "<=": ">=", ">": "<", ">=": "<="}.get(parts[1], parts[1])
            return compare(screen_value(parts[2]), flip, css_number(parts[0]))
        return False
    if feature in SCREEN_KEYWORDS:
        return SCREEN_KEYWORDS[feature] != "none"
    value = screen_value(feature)
    return value is not None and value != 0


def condition_holds(text):
    text = text.strip()
    result, joiner, first = True, "and", True
    while text:
        negate = False
        if re.match(r"not[\s(]", text):
            negate, text = True, text[3:].strip()
        if not text.startswith("("):
            return False
        depth = 0
        for close, c in enumerate(text):
            depth += {"(": 1, ")": -1}.get(c, 0)
            if c == ")" and depth == 0:
                break
        else:
            return False
        inner = text[1:close].strip()
        holds = condition_holds(inner) if inner.startswith("(") or inner.startswith("not ") \
            else feature_holds(inner)
        holds = holds != negate
        result = holds if first else (result and holds) if joiner == "and" else (result or holds)
        first = False
        text = text[close + 1:].strip()
        if not text:
            break
        joiner = re.split(r"[\s(]", text, 1)[0]
        if joiner not in ("and", "or"):
            return False
        text = text[len(joiner):].strip()
    return result


def query_holds(query):
    query = query.strip()
    if not query:
        return True
    negate = False
    if not query.startswith("("):
        word = re.split(r"[\s(]", query, 1)[0]
        if word in ("not", "only"):
            negate, query = word == "not", query[len(word):].strip()
            word = re.split(r"[\s(]", query, 1)[0]
        if not query.startswith("("):
            type_holds = word in ("all", "screen")
            query = query[len(word):].strip()
            if query.startswith("and"):
                query = query[3:].strip()
            elif query:
                return False
            holds = type_holds and (not query or condition_holds(query))
            return holds != negate
    return condition_holds(query) != negate


def split_top(text, separator):
    parts, depth, start = [], 0, 0
    for at, c in enumerate(text):
        if c in "([":
            depth += 1
        elif c in ")]" and depth > 0:
            depth -= 1
        elif c == separator and depth == 0:
            parts.append(text[start:at])
            start = at + 1
    parts.append(text[start:])
    return parts


def media_holds(prelude):
    text = ascii_lower(prelude)
    if not text.strip():
        return True
    return any(query_holds(part) for part in split_top(text, ","))


IDENT = r"(?:\\.|[-\w\u0080-\U0010ffff])+"


def compound_pattern(selector):
    """(tag, id, classes, attributes) of a selector's rightmost compound, or None."""
    selector = re.sub(r"\[[^\]]*\]|\([^)]*\)", lambda m: m.group(0).replace(" ", "\x00")
                      .replace(">", "\x01").replace("+", "\x02").replace("~", "\x03"), selector)
    compound = re.split(r"[\s>+~]+", selector.strip())[-1]
    compound = compound.translate({0: " ", 1: ">", 2: "+", 3: "~"})
    tag, ident, classes, attributes = "", "", [], []
    m = re.match(IDENT, compound)
    if compound.startswith("*"):
        compound = compound[1:]
    elif m:
        tag, compound = ascii_lower(m.group(0)), compound[m.end():]
    while compound:
        if compound[0] == "#":
            m = re.match(IDENT, compound[1:])
            ident = m.group(0) if m else ""
            compound = compound[1 + (m.end() if m else 0):]
        elif compound[0] == ".":
            m = re.match(IDENT, compound[1:])
            classes.append(m.group(0) if m else "")
            compound = compound[1 + (m.end() if m else 0):]
        elif compound[0] == "[":
            end = compound.find("]")
            end = len(compound) if end < 0 else end + 1
            m = re.match(r"\s*(" + IDENT + ")", compound[1:end])
            if m:
                attributes.append(ascii_lower(m.group(1)))
            compound = compound[end:]
        elif compound[0] == ":":
            pseudo_element = compound.startswith("::")
            compound = compound[2 if pseudo_element else 1:]
            m = re.match(IDENT, compound)
            name = ascii_lower(m.group(0)) if m else ""
            compound = compound[m.end() if m else 0:]
            if not pseudo_element:
                if name in NEVER_AT_REST:
                    return None
                if name == "root":
                    tag = "html"
            if compound.startswith("("):
                depth = 0
                for end, c in enumerate(compound):
                    depth += {"(": 1, ")": -1}.get(c, 0)
                    if depth == 0:
                        break
                compound = compound[end + 1:]
        else:
            break
    unescape = lambda t: re.sub(r"\\(.)", r"\1", t)
    return tag, unescape(ident), [unescape(c) for c in classes], attributes


def sheet_backgrounds(rules, holds=True):
    """(url, selector text) of each background of a sheet whose @media holds."""
    for rule in rules:
        if rule.type == "qualified-rule":
            for url in declaration_urls(tinycss2.parse_declaration_list(rule.content)):
                if holds:
                    yield url, tinycss2.serialize(rule.prelude)
        elif rule.type == "at-rule" and rule.content is not None:
            if rule.lower_at_keyword in DECLARATION_AT_RULES:
                continue
            inner = holds and (rule.lower_at_keyword != "media" or
                               media_holds(tinycss2.serialize(rule.prelude)))
            yield from sheet_backgrounds(tinycss2.parse_rule_list(rule.content), inner)


def element_fits(pattern, element):
    tag, ident, classes, attributes = pattern
    attrs = element.attributes
    if tag and element.name != tag:
        return False
    if ident and attrs.get("id") != ident:
        return False
    have = set(re.split("[ \t\n\f\r]+", attrs.get("class", "")))
    names = {ascii_lower(n) if isinstance(n, str) else n[1] for n in attrs}
    return all(c in have for c in classes) and all(a in names for a in attributes)


# ---------------------------------------------------------------------------------------------
# Scripts: JSON (json) and the string literals of everything else.

JSON_LD_IMAGE_KEYS = {"image", "thumbnailUrl", "contentUrl"}
ADDRESS_END = re.compile(r"""[\x00-\x20\x7f"'`<>\\()\[\]{}|^]|&(?:quot|lt|gt|apos|#34|#39);""")
LITERAL = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|$)|"(?:\\.|[^"\\\n])*"?|'(?:\\.|[^'\\\n])*'?|`(?:\\.|[^`\\])*`?""",
                     re.S)


def js_unescape(literal):
    def one(m):
        e = m.group(1)
        simple = {"n": "\n", "t": "\t", "r": "\r", "b": "\b", "f": "\f", "v": "\v", "\n": "", "\r": ""}
        if e in simple:
            return simple[e]
        if e[0] == "x" and len(e) == 3:
            return chr(int(e[1:], 16))
        if e[0] == "u" and len(e) > 1:
            code = int(e[2:-1] if e[1] == "{" else e[1:], 16)
            return chr(code) if code <= 0x10FFFF else "\ufffd"
        return e
    text = re.sub(r"\\(x[0-9a-fA-F]{2}|u\{[0-9a-fA-F]{1,6}\}|u[0-9a-fA-F]{4}|.|\n)", one, literal,
                  flags=re.S)
    # Surrogate pairs written as two escapes.
    return text.encode("utf-16", "surrogatepass").decode("utf-16", "replace")


def addresses_in(text, again=False):
    if not again and "\\" in text:
        yield from addresses_in(js_unescape(text), True)
        return
    at = 0
    while True:
        at = text.find("http", at)
        if at < 0:
            return
        if not re.match("https?://", text[at:at + 8], re.I):
            at += 4
            continue
        m = ADDRESS_END.search(text, at)
        end = m.start() if m else len(text)
        yield text[at:end].rstrip(".,;:"), False
        at = end


def json_ld_addresses(value, image=False, key=None):
    if isinstance(value, dict):
        image_object = value.get("@type") == "ImageObject"
        for k, v in value.items():
            if k == "url" and isinstance(v, str) and (image or image_object):
                yield from image_value(v)
            elif k == "@type" and v == "ImageObject":
                continue
            else:
                yield from json_ld_addresses(v, k in JSON_LD_IMAGE_KEYS or (image and k == "url"), k)
    elif isinstance(value, list):
        for item in value:
            yield from json_ld_addresses(item, image, key)
    elif isinstance(value, str):
        if image:
            yield from image_value(value)
        else:
            yield from addresses_in(value)


def image_value(text):
    text = text.strip(" \t\n\f\r")
    if re.match("https?://", text, re.I):
        yield text, True
    else:
        yield from addresses_in(text)


def json_strings(value):
    if isinstance(value, dict):
        for v in value.values():
            yield from json_strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from json_strings(v)
    elif isinstance(value, str):
        yield value


def script_addresses(text, script_type):
    structured = ascii_lower(script_type.strip(" \t\n\f\r")) == "application/ld+json"
    stripped = text.lstrip(" \t\n\f\r")
    if structured or "json" in ascii_lower(script_type) or stripped[:1] in ("{", "["):
        try:
            value = json.loads(text)
        except (ValueError, RecursionError):
            value = None
        else:
            if structured:
                yield from json_ld_addresses(value)
            else:
                for string in json_strings(value):
                    yield from addresses_in(string)
            return
    for m in LITERAL.finditer(text):
        literal = m.group(0)
        if literal[0] in "\"'`":
            inner = literal[1:-1] if len(literal) > 1 and literal[-1] == literal[0] else literal[1:]
            if "http" in inner or "\\u" in inner:
                yield from addresses_in(js_unescape(inner))


PICTURE_WORDS = {s[1:] for s in PICTURE_SUFFIXES}
ICON_WORDS = ["favicon", "apple-touch-icon", "spacer.", "blank.gif", "transparent.gif",
              "pixel.gif", "/1x1.", "/smilies/", "/smiley/", "/emoji/", "/emoticons/", "/emotion/",
              "/images/face/"]
TRACKER_HOSTS = ["google-analytics.com", "googletagmanager.com", "doubleclick.net",
                 "googlesyndication.com", "scorecardresearch.com", "facebook.com/tr",
                 "bat.bing.com", "hm.baidu.com", "cnzz.com", "statcounter.com", "quantserve.com",
                 "adnxs.com", "amazon-adsystem.com", "criteo.com"]


def names_picture(url):
    if ascii_lower(url.path_text()).endswith(PICTURE_SUFFIXES):
        return True
    return url.query is not None and any(
        ascii_lower(w) in PICTURE_WORDS for w in re.split("[^A-Za-z0-9]+", url.query))


def is_icon_or_tracker(href):
    lower = ascii_lower(href)
    if any(w in lower for w in ICON_WORDS):
        return True
    rest = lower.split("//", 1)[1] if "//" in lower else ""
    host = re.split("[/?#]", rest, 1)[0]
    after = rest[len(host):]
    for tracker in TRACKER_HOSTS:
        name, _, path = tracker.partition("/")
        if (host == name or host.endswith("." + name)) and (not path or after.startswith("/" + path)):
            return True
    return False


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


def reference_links(page_bytes, page_address, codec="utf-8"):
    """The thorough list of a page read in `codec`: (address, from) pairs, from being "markup",
    "style", "json-ld" or "script"."""
    text = page_bytes.decode(codec, "replace")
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
    in_page_set = codec.replace("_", "-").lower() not in ("utf-8", "utf8")

    def query_in_page_set(value):
        # The URL standard writes a query's non-ASCII characters in the page's own set.
        q = value.find("?")
        if not in_page_set or q < 0:
            return value
        f = value.find("#", q)
        f = len(value) if f < 0 else f
        query = value[q:f]
        if query.isascii():
            return value
        encoded = "".join(c if c.isascii() else "".join("%%%02X" % b for b in
                                                         c.encode(codec, "xmlcharrefreplace"))
                          for c in query)
        return value[:q] + encoded + value[f:]

    def resolve(value, against=None):
        if value.strip("".join(chr(c) for c in range(0x21))) == "":
            return None
        url = parse_url(query_in_page_set(value), against or base)
        return url if url is not None and url.scheme in ("http", "https") else None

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

    events = []  # (element index, order, address, from)

    def add(index, href, origin="markup"):
        if href is not None:
            events.append((index, len(events), href, origin))

    scripts = []
    for index, element in enumerate(elements):
        attrs = element.attributes
        name, ns = element.name, element.namespace
        if ns == HTML and name == "img":
            for source in IMG_SOURCES:
                href = best_candidate([attrs.get(a) for a in SRCSETS]) if source == "srcset" \
                    else resolved(attrs[source]) if source in attrs else None
                if href is not None:
                    add(index, href)
                    break
        elif ns == HTML and name == "source" and has_picture_ancestor(element):
            add(index, best_candidate([attrs.get("srcset"), attrs.get("data-srcset")]))
        elif ns == HTML and name == "a" and "href" in attrs:
            url = resolve(attrs["href"])
            if url is not None and ascii_lower(url.path_text()).endswith(PICTURE_SUFFIXES):
                add(index, url.href())
        elif ns == HTML and name == "meta" and "content" in attrs:
            if (ascii_lower(attrs.get("property", "")) == "og:image" or
                    ascii_lower(attrs.get("name", "")) == "twitter:image"):
                add(index, resolved(attrs["content"]))
        elif ns == HTML and name == "link" and "href" in attrs:
            if any(ascii_lower(t) == "image_src" for t in re.split("[ \t\n\f\r]+", attrs.get("rel", ""))):
                add(index, resolved(attrs["href"]))
        elif ns == HTML and name == "input" and "src" in attrs:
            if ascii_lower(attrs.get("type", "")) == "image":
                add(index, resolved(attrs["src"]))
        elif ns == HTML and name == "video" and "poster" in attrs:
            add(index, resolved(attrs["poster"]))
        elif ns == SVG and name == "image":
            href = resolved(attrs["href"]) if "href" in attrs else None
            xlink = "{%s}href" % XLINK
            if href is None and xlink in attrs:
                href = resolved(attrs[xlink])
            add(index, href)
        elif ns == HTML and name == "script":
            scripts.append((element._element.text or "", attrs.get("type", "")))
        if ns == HTML and name in BACKGROUND_ELEMENTS and "background" in attrs:
            add(index, resolved(attrs["background"]))
        if "style" in attrs:
            for url in declaration_urls(tinycss2.parse_declaration_list(attrs["style"])):
                add(index, resolved(url))
        if name == "style":
            sheet = element._element.text or ""
            for url, selectors in sheet_backgrounds(tinycss2.parse_stylesheet(sheet)):
                patterns = [p for p in (compound_pattern(s) for s in split_top(selectors, ","))
                            if p is not None]
                later = [i for i in range(index + 1, len(elements)) if any(
                    element_fits(p, elements[i]) for p in patterns)]
                if later:
                    add(later[0], resolved(url), "style")
                elif any(element_fits(p, e) for p in patterns for e in elements[:index + 1]):
                    add(len(elements), resolved(url), "style")
    out, seen = [], set()
    for _, _, href, origin in sorted(events):
        if href not in seen:
            seen.add(href)
            out.append((href, origin))
    for text, script_type in scripts:
        origin = "json-ld" if ascii_lower(script_type.strip(" \t\n\f\r")) == "application/ld+json" \
            else "script"
        for address, image in script_addresses(text, script_type):
            url = parse_url(address, None)
            if url is None or url.scheme not in ("http", "https"):
                continue
            if not image and not names_picture(url):
                continue
            href = url.href()
            if is_icon_or_tracker(href) or href in seen:
                continue
            seen.add(href)
            out.append((href, origin))
    return out


CODECS = {"GBK": "gbk", "gb18030": "gb18030", "Big5": "big5", "Shift_JIS": "shift_jis",
          "EUC-JP": "euc_jp", "EUC-KR": "euc_kr", "windows-1252": "cp1252", "UTF-8": "utf-8",
          "ISO-2022-JP": "iso2022_jp", "windows-1251": "cp1251", "KOI8-R": "koi8_r"}


def thorough_run(program, path, address):
    """vantrel-links --thorough --json -v over a saved page: [(address, from)] and the codec."""
    run = subprocess.run([program, "--thorough", "--json", "-v", "--page", path, address],
                         capture_output=True, check=True)
    lines = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]
    found = re.search(r"character set (\S+)", run.stderr.decode("utf-8", "replace"))
    codec = CODECS.get(found.group(1), "utf-8") if found else "utf-8"
    return [(line["address"], line.get("from", "")) for line in lines], codec


def kind_of(origin):
    return origin if origin in ("style", "json-ld", "script") else "markup"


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
    totals = {}  # kind: [reference, thorough, common]
    with open(index, encoding="utf-8") as rows:
        next(rows)
        for row in rows:
            fields = row.rstrip("\n").split("\t")
            file, address = fields[0], fields[4] or "https://www.example.cn/a/b.html"
            path = os.path.join(corpus, file)
            with open(path, "rb") as f:
                page = f.read()
            got, codec = thorough_run(program, path, address)
            want = reference_links(page, address, codec)
            pages += 1
            for kind in ("markup", "style", "json-ld", "script"):
                w = {a for a, o in want if kind_of(o) == kind}
                g = {a for a, o in got if kind_of(o) == kind}
                total = totals.setdefault(kind, [0, 0, 0])
                total[0] += len(w)
                total[1] += len(g)
                total[2] += len(w & g)
            # A sheet's backgrounds come where an element first matches them; which element
            # that is depends on how the tree was built, so their order is not compared.
            def in_order(lines):
                return [a for a, o in lines if o != "style"], {a for a, o in lines if o == "style"}
            if in_order(want) == in_order(got):
                identical += 1
                continue
            want_set, got_set = {a for a, _ in want}, {a for a, _ in got}
            print(f"{file} ({address}): reference {len(want)}, thorough {len(got)}, "
                  f"common {len(want_set & got_set)}")
            for line in sorted(want_set - got_set)[:5]:
                print(f"  only in the reference: {line}")
            for line in sorted(got_set - want_set)[:5]:
                print(f"  only in thorough mode: {line}")
            if want_set == got_set:
                print("  same addresses in another order")
    print(f"pages identical: {identical} of {pages}")
    for kind, (theirs, ours, common) in totals.items():
        share = common / max(theirs, ours, 1)
        print(f"{kind}: addresses in common {common} (reference {theirs}, thorough mode {ours}), "
              f"agreement {share:.3f}")
    return 0 if identical == pages else 1


if __name__ == "__main__":
    sys.exit(main())

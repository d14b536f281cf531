"""C++ wide string literals for the generated tables of the Windows window."""


def wide(text):
    """A wide string literal, non-ASCII as universal character names."""
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= ord(ch) < 0x7F:
            out.append(ch)
        else:
            out.append(f"\\u{ord(ch):04X}")
    return 'L"' + "".join(out) + '"'

#!/usr/bin/python3
"""Checks the Windows icon group: 13 images of the right sizes and colour depths, in order."""
import struct
import sys

WANTED = [(s, 4) for s in (48, 32, 24, 16)] + [(s, 8) for s in (48, 32, 24, 16)] + \
         [(s, 32) for s in (128, 48, 32, 24, 16)]

data = open(sys.argv[1], "rb").read()
reserved, kind, count = struct.unpack_from("<HHH", data, 0)
assert (reserved, kind) == (0, 1), "not an icon file"
found = []
for i in range(count):
    width, height, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    header_size, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", data, offset)
    assert header_size == 40 and dib_width == width and dib_height == 2 * height, f"image {i}"
    assert dib_bits == bits and offset + size <= len(data), f"image {i}"
    assert colours == (16 if bits == 4 else 0), f"image {i}: colour count {colours}"
    found.append((width or 256, bits))
assert found == WANTED, f"images {found}"
print(f"{count} images: {found}")

#!/usr/bin/env python3
"""Looks into the pictures LmkInfo draws, for the process tests.

  svg_probe.py frame FILE.svg         the map's pixel rectangle and degrees
  svg_probe.py raster FILE.svg        every embedded PNG decoded and checked:
                                      width, height, pixels not transparent
  svg_probe.py pixels FILE.png X Y..  the RGBA value at each pixel

The SVG is parsed as XML, so any of these fails on a file that is not
well-formed. PNG files are decoded here with zlib alone: chunk CRCs, the
zlib stream and its check value, and every row filter."""
import base64
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
XLINK = "{http://www.w3.org/1999/xlink}"
LMK = "{urn:lmktools:lmkinfo}"


def read_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, idat, palette, alpha = 8, b"", None, None
    header = None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        (crc,) = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC of chunk " + kind.decode()
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + n
    width, height, depth, ctype, _, _, interlace = header
    assert depth == 8 and interlace == 0, "only 8-bit, not interlaced"
    bpp = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = width * bpp
    assert len(raw) == height * (stride + 1), "wrong amount of pixel data"
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        assert f <= 4, "unknown row filter"
        if f:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                if f == 1:
                    line[x] = (line[x] + a) & 255
                elif f == 2:
                    line[x] = (line[x] + b) & 255
                elif f == 3:
                    line[x] = (line[x] + (a + b) // 2) & 255
                else:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line

    def pixel(x, y):
        v = rows[y][x * bpp:(x + 1) * bpp]
        if ctype == 3:
            k = v[0]
            return tuple(palette[3 * k:3 * k + 3]) + ((alpha[k] if alpha and k < len(alpha) else 255),)
        if ctype == 2:
            return tuple(v) + (255,)
        if ctype == 6:
            return tuple(v)
        if ctype == 0:
            return (v[0], v[0], v[0], 255)
        return (v[0], v[0], v[0], v[1])

    return width, height, pixel


def main():
    what, path = sys.argv[1], sys.argv[2]
    if what == "pixels":
        width, height, pixel = read_png(open(path, "rb").read())
        coords = [int(v) for v in sys.argv[3:]]
        for x, y in zip(coords[0::2], coords[1::2]):
            print(*pixel(x, y))
        return
    root = ET.parse(path).getroot()
    assert root.tag == SVG + "svg", "the root is no svg element"
    if what == "frame":
        m = root.find(SVG + "metadata/" + LMK + "map")
        print(*(m.get(k) for k in ("x", "y", "width", "height", "west", "south", "east", "north")))
    elif what == "raster":
        for image in root.iter(SVG + "image"):
            href = image.get(XLINK + "href") or image.get("href")
            prefix = "data:image/png;base64,"
            assert href.startswith(prefix), "not an embedded PNG"
            width, height, pixel = read_png(base64.b64decode(href[len(prefix):], validate=True))
            shown = sum(1 for y in range(height) for x in range(width) if pixel(x, y)[3] > 0)
            print(width, height, shown)


main()

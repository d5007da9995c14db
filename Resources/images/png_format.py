#!/usr/bin/env python3
"""Re-encode PNGs written by rsvg-convert into the exact pixel format the editor loads.

    png_format.py rgb  FILE...   8-bit RGB, no alpha (colour type 2), composited over black
    png_format.py rgba FILE...   8-bit RGBA (colour type 6)

Standard library only. Reads 8-bit, non-interlaced greyscale, RGB, grey+alpha or RGBA.
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != SIGNATURE:
        sys.exit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        sys.exit(f"{path}: only 8-bit non-interlaced grey/RGB/RGBA PNGs are handled")
    bpp = CHANNELS[colour]
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    pixels = []
    for line in rows:
        out = bytearray()
        for x in range(width):
            px = line[x * bpp:(x + 1) * bpp]
            if colour == 0:
                out += bytes((px[0], px[0], px[0], 255))
            elif colour == 4:
                out += bytes((px[0], px[0], px[0], px[1]))
            elif colour == 2:
                out += px + b"\xff"
            else:
                out += px
        pixels.append(out)
    return width, height, pixels


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, width, height, pixels, with_alpha):
    raw = bytearray()
    for line in pixels:
        raw.append(0)
        if with_alpha:
            raw += line
        else:
            for x in range(width):
                r, g, b, a = line[x * 4:x * 4 + 4]
                raw += bytes((r * a // 255, g * a // 255, b * a // 255))
    colour = 6 if with_alpha else 2
    with open(path, "wb") as f:
        f.write(SIGNATURE)
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("rgb", "rgba"):
        sys.exit(__doc__)
    for path in sys.argv[2:]:
        width, height, pixels = read_png(path)
        write_png(path, width, height, pixels, sys.argv[1] == "rgba")


if __name__ == "__main__":
    main()

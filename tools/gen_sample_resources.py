#!/usr/bin/python3
"""Writes the resource files of the sample desktop "Start".

Usage: gen_sample_resources.py <picture file> <pdf file>

The picture is a small PNG (a colour ramp, 16 x 16 pixels, 8-bit RGB), the
PDF a one-page document with one line of text. Both come out byte for byte
the same on every run, so the factory desktop archive packed from them does
too.
"""

import struct
import sys
import zlib

PICTURE_SIZE = 16
PDF_TEXT = "Kiln manual: load the tray, choose a program, press Start."


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def picture():
    rows = bytearray()
    for y in range(PICTURE_SIZE):
        rows.append(0)  # filter type "none" for the row
        for x in range(PICTURE_SIZE):
            rows += bytes((255 - 8 * y, 96 + 8 * x, 8 * (x + y) // 2))
    header = struct.pack(">IIBBBBB", PICTURE_SIZE, PICTURE_SIZE, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))


def pdf():
    text = PDF_TEXT.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    content = ("BT /F1 12 Tf 40 100 Td (%s) Tj ET" % text).encode("ascii")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 200] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "wb") as out:
        out.write(picture())
    with open(argv[2], "wb") as out:
        out.write(pdf())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/python3
"""Looks at a screenshot of the program's window (an XWD dump of its client area, as `xwd -id`
writes it) and checks that the units are drawn where the window definition puts them.

    window_probe.py SHOT.xwd [--png OUT.png] [--dpi DPI]

At another resolution than 96 DPI (--dpi), every place is scaled as the program scales it:
value * DPI / 96, rounded to the nearest integer, halves up. Besides the pixels, every unit with
a caption must show its text whole: ink inside the unit that stays clear of its right and bottom
edges (a caption cut off by its unit runs into them).

Exits 0 when every check holds, 1 otherwise, with one line per check. Standard library only.
"""
import struct
import sys
import zlib

# (name, client x, client y, what the pixel must be). Places are taken from the window
# definition: the HTML view's blank page, the middle of the badge in the picture label (drawn
# 56 x 56 at (4, 0) inside the 64 x 56 label at (216, 80)), the white inside of the edit boxes,
# and the window background between units.
BUTTON_FACE = "button face"
CHECKS = [
    ("HTML view shows a blank white area", 740, 364, (255, 255, 255)),
    ("picture label shows the purple badge", 216 + 4 + 28, 80 + 10, (173, 55, 140)),
    ("edit box 2 is white inside", 160, 72, (255, 255, 255)),
    ("edit box 3 is white inside", 160, 120, (255, 255, 255)),
    ("edit box 4 is white inside", 160, 176, (255, 255, 255)),
    ("reference box is white at its left margin", 52, 630, (255, 255, 255)),
    ("background between units", 20, 290, BUTTON_FACE),
]


# The units with a caption, by their rectangles in the window definition (left, top, width,
# height at 96 DPI): painted labels (on the button face) and push buttons (inset past their
# border). The picture label has no caption; the version label's caption is set at start-up.
CAPTIONS = [
    ("label 标签8", (56, 8, 352, 40), "label"),
    ("label 标签7", (216, 200, 192, 48), "label"),
    ("label 标签6", (280, 104, 136, 24), "label"),
    ("label 标签4", (216, 160, 168, 32), "label"),
    ("label 标签3", (56, 168, 48, 24), "label"),
    ("label 标签2", (64, 112, 40, 24), "label"),
    ("label 标签1", (64, 56, 40, 24), "label"),
    ("label 标签9", (120, 656, 232, 24), "label"),
    ("version label", (736, 656, 304, 24), "label"),
    ("button 开始选号", (88, 216, 104, 32), "button"),
    ("button 检测更新", (912, 8, 128, 32), "button"),
    ("button 按钮3", (632, 8, 128, 32), "button"),
]


def scale(value, dpi):
    """The program's scaling: value * dpi / 96 rounded to the nearest, halves away from zero."""
    product = value * dpi
    return (product + 48) // 96 if product >= 0 else -((-product + 48) // 96)


def scale_rect(rect, dpi):
    left, top, width, height = rect
    x0, y0 = scale(left, dpi), scale(top, dpi)
    return x0, y0, scale(left + width, dpi) - x0, scale(top + height, dpi) - y0


def caption_check(pixel, width, height, rect, kind, face, dpi):
    """(ok, detail): the caption's ink lies inside the unit, clear of its right and bottom."""
    left, top, w, h = scale_rect(rect, dpi)
    if left + w > width or top + h > height:
        return False, "the unit reaches past the client area"
    inset = scale(4, dpi) if kind == "button" else 0
    x0, y0, x1, y1 = left + inset, top + inset, left + w - inset, top + h - inset
    background = pixel(x0 + scale(2, dpi), y0 + scale(2, dpi)) if kind == "button" else face
    ink = [(x, y) for y in range(y0, y1) for x in range(x0, x1)
           if max(abs(a - b) for a, b in zip(pixel(x, y), background)) > 96]
    if not ink:
        return False, "no text in %dx%d at (%d, %d)" % (w, h, left, top)
    right = max(x for x, _ in ink)
    bottom = max(y for _, y in ink)
    top_ink = min(y for _, y in ink)
    ok = right < x1 - 1 and bottom < y1 - 1 and top_ink > y0
    return ok, "text %d..%d x %d..%d inside %d..%d x %d..%d" % (
        min(x for x, _ in ink), right, top_ink, bottom, x0, x1 - 1, y0, y1 - 1)


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, version = header[0], header[1]
    if version != 7:
        raise ValueError("not an XWD version 7 file")
    width, height = header[4], header[5]
    byte_order = header[7]
    bits_per_pixel = header[11]
    bytes_per_line = header[12]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    ncolors = header[19]
    if bits_per_pixel != 32:
        raise ValueError("expected 32 bits per pixel, got %d" % bits_per_pixel)
    offset = header_size + ncolors * 12
    endian = "<" if byte_order == 0 else ">"

    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    masks = (red_mask, green_mask, blue_mask)

    def pixel(x, y):
        at = offset + y * bytes_per_line + x * 4
        (value,) = struct.unpack(endian + "I", data[at:at + 4])
        return tuple((value & m) >> s for m, s in zip(masks, shifts))

    return width, height, pixel


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))


def close_to(a, b, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def main(argv):
    arguments = argv[2:]
    options = dict(zip(arguments[::2], arguments[1::2]))
    if len(argv) < 2 or len(arguments) % 2 or not set(options) <= {"--png", "--dpi"}:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    dpi = int(options.get("--dpi", "96"))
    width, height, pixel = read_xwd(argv[1])
    if "--png" in options:
        write_png(options["--png"], width, height, pixel)
    # The button face is whatever the window's background is; it must not be white or black.
    face = pixel(scale(20, dpi), scale(290, dpi))
    failures = 0
    for name, x, y, expected in CHECKS:
        x, y = scale(x, dpi), scale(y, dpi)
        if x >= width or y >= height:
            print("FAIL %s: (%d, %d) is outside the %dx%d client area" % (name, x, y, width, height))
            failures += 1
            continue
        got = pixel(x, y)
        if expected == BUTTON_FACE:
            ok = got == face and got not in ((255, 255, 255), (0, 0, 0))
        else:
            ok = close_to(got, expected)
        print("%s %s: pixel (%d, %d) is %s" % ("ok  " if ok else "FAIL", name, x, y, got))
        failures += 0 if ok else 1
    for name, rect, kind in CAPTIONS:
        ok, detail = caption_check(pixel, width, height, rect, kind, face, dpi)
        print("%s %s shows its caption whole: %s" % ("ok  " if ok else "FAIL", name, detail))
        failures += 0 if ok else 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

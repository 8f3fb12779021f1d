#!/usr/bin/env python3
"""Draws the program's pictures into resources/ as PNG files.

Plain Python (no imaging library): every picture is a list of simple shapes,
each a point test, painted in order and smoothed by 4x4 supersampling. Run it
again after changing a shape; the PNG files are kept in the tree so that the
build needs nothing but Qt's resource compiler.

    python3 tools/make-icons.py [output-folder]
"""

import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def render(size, shapes):
    """shapes: list of (test(x, y) -> bool, (r, g, b, a)); coordinates 0..1."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    colour = (0, 0, 0, 0)
                    for test, fill in shapes:
                        if test(x, y):
                            colour = fill
                    alpha = colour[3] / 255.0
                    acc[0] += colour[0] * alpha
                    acc[1] += colour[1] * alpha
                    acc[2] += colour[2] * alpha
                    acc[3] += alpha
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(c / n / a)) for c in acc[:3]) + (int(round(a * 255)),))
        rows.append(row)
    return rows


# Point tests in unit coordinates.
def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r1, r2, a0=None, a1=None):
    def test(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r1 <= d <= r2):
            return False
        if a0 is None:
            return True
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return a0 <= angle <= a1 if a0 <= a1 else angle >= a0 or angle <= a1
    return test


def rect(x0, y0, x1, y1, radius=0.0):
    def test(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if radius <= 0:
            return True
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return test


def segment(xa, ya, xb, yb, width):
    def test(x, y):
        dx, dy = xb - xa, yb - ya
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (xa + t * dx), y - (ya + t * dy)) <= width / 2
    return test


def polygon(points):
    def test(x, y):
        inside = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    return test


def handset(cx, cy, scale):
    """A telephone handset: an arc with an ear and a mouth piece."""
    r = 0.30 * scale
    return [
        ring(cx + 0.12 * scale, cy - 0.12 * scale, r - 0.09 * scale, r, 95, 265),
        disc(cx + 0.12 * scale + r * math.cos(math.radians(100)) * 0.88,
             cy - 0.12 * scale + r * math.sin(math.radians(100)) * 0.88, 0.10 * scale),
        disc(cx + 0.12 * scale + r * math.cos(math.radians(260)) * 0.88,
             cy - 0.12 * scale + r * math.sin(math.radians(260)) * 0.88, 0.10 * scale),
    ]


WHITE = (255, 255, 255, 255)
BLUE = (46, 110, 178, 255)
LIGHT_BLUE = (140, 174, 207, 255)
GREEN = (40, 150, 80, 255)
GREY = (128, 128, 128, 255)
YELLOW = (222, 170, 40, 255)
RED = (200, 60, 60, 255)
DARK = (60, 60, 60, 255)


def with_colour(tests, colour):
    return [(t, colour) for t in tests]


def tray(colour):
    return [(disc(0.5, 0.5, 0.47), colour)] + with_colour(handset(0.5, 0.55, 1.3), WHITE)


def logo():
    return [(disc(0.5, 0.5, 0.47), BLUE), (ring(0.5, 0.5, 0.22, 0.34), WHITE), (disc(0.5, 0.5, 0.08), WHITE)]


def bubble(colour):
    return [(rect(0.08, 0.12, 0.92, 0.68, 0.14), colour), (polygon([(0.25, 0.6), (0.45, 0.6), (0.2, 0.9)]), colour)]


def severity_badge(severity):
    if severity == "info":
        return [(disc(0.5, 0.5, 0.46), BLUE), (disc(0.5, 0.27, 0.08), WHITE), (rect(0.42, 0.40, 0.58, 0.78, 0.04), WHITE)]
    if severity == "warn":
        return [(polygon([(0.5, 0.05), (0.97, 0.92), (0.03, 0.92)]), YELLOW),
                (rect(0.44, 0.32, 0.56, 0.66, 0.04), WHITE), (disc(0.5, 0.78, 0.07), WHITE)]
    return [(disc(0.5, 0.5, 0.46), RED), (segment(0.32, 0.32, 0.68, 0.68, 0.13), WHITE),
            (segment(0.68, 0.32, 0.32, 0.68, 0.13), WHITE)]


def close_button(colour):
    return [(segment(0.22, 0.22, 0.78, 0.78, 0.16), colour), (segment(0.78, 0.22, 0.22, 0.78, 0.16), colour)]


def gear():
    shapes = [(disc(0.5, 0.5, 0.32), GREY)]
    for k in range(8):
        a = math.radians(k * 45)
        shapes.append((segment(0.5, 0.5, 0.5 + 0.44 * math.cos(a), 0.5 + 0.44 * math.sin(a), 0.14), GREY))
    shapes.append((disc(0.5, 0.5, 0.13), (0, 0, 0, 0)))
    return shapes


PICTURES = {
    # Notification area: logged in and logged out.
    "tray_loggedin.png": (48, tray(GREEN)),
    "tray_loggedout.png": (48, tray(GREY)),
    # Pop-up headers and dialogs.
    "orva32x32.png": (32, logo()),
    "orva48x48.png": (48, logo()),
    "callback_large.png": (32, with_colour(handset(0.45, 0.58, 1.1), BLUE)
                           + [(ring(0.62, 0.38, 0.2, 0.28, 200, 360), GREEN),
                              (polygon([(0.8, 0.22), (0.98, 0.42), (0.72, 0.46)]), GREEN)]),
    "tb_bluestyle_chat.png": (32, bubble(BLUE)),
    "tb_bluestyle_instant_message.png": (32, bubble(LIGHT_BLUE) + [(disc(x, 0.4, 0.06), WHITE) for x in (0.3, 0.5, 0.7)]),
    "tb_bluestyle_voice_call.png": (32, with_colour(handset(0.5, 0.58, 1.3), BLUE)),
    # A voice-mail tape: two reels joined along their bottoms.
    "tb_bluestyle_voice_mail.png": (32, [(ring(0.3, 0.5, 0.09, 0.17), BLUE), (ring(0.7, 0.5, 0.09, 0.17), BLUE),
                                         (rect(0.3, 0.6, 0.7, 0.67), BLUE)]),
    "fax.png": (32, [(rect(0.28, 0.06, 0.72, 0.5), WHITE), (rect(0.28, 0.06, 0.72, 0.5), DARK),
                     (rect(0.32, 0.1, 0.68, 0.5), WHITE), (rect(0.08, 0.42, 0.92, 0.92, 0.08), DARK),
                     (rect(0.18, 0.55, 0.82, 0.62), WHITE)]),
    "ntf_info.png": (24, severity_badge("info")),
    "ntf_warn.png": (24, severity_badge("warn")),
    "ntf_error.png": (24, severity_badge("error")),
    "ntf_close_btn_info.png": (12, close_button(BLUE)),
    "ntf_close_btn_warn.png": (12, close_button((150, 110, 20, 255))),
    "ntf_close_btn_error.png": (12, close_button(RED)),
    "key.png": (24, [(ring(0.3, 0.5, 0.1, 0.22), YELLOW), (rect(0.48, 0.44, 0.95, 0.56), YELLOW),
                     (rect(0.78, 0.56, 0.88, 0.72), YELLOW), (rect(0.62, 0.56, 0.7, 0.68), YELLOW)]),
    "application.png": (24, [(rect(0.06, 0.12, 0.94, 0.88, 0.06), DARK), (rect(0.12, 0.28, 0.88, 0.82), WHITE)]),
    "settings.png": (24, gear()),
    "lync.png": (24, [(disc(0.5, 0.5, 0.46), (0, 120, 212, 255)), (rect(0.36, 0.22, 0.48, 0.72), WHITE),
                      (rect(0.36, 0.62, 0.68, 0.74), WHITE)]),
    "add_cad.png": (16, [(rect(0.42, 0.12, 0.58, 0.88), GREEN), (rect(0.12, 0.42, 0.88, 0.58), GREEN)]),
    "remove_cad.png": (16, [(rect(0.12, 0.42, 0.88, 0.58), RED)]),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "pictures")
    os.makedirs(folder, exist_ok=True)
    for name, (size, shapes) in PICTURES.items():
        write_png(os.path.join(folder, name), size, size, render(size, shapes))
        print(name)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the program's images: drive icons, gauges, button and dialog icons, the window icon and
the scroll-bar arrows of the style sheet.

Standard library only. Run it from anywhere to redraw every file in place:
    python3 resources/images/draw-images.py
Shapes are filled with 4 x 4 samples per pixel, so edges are antialiased.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)

SAMPLES = 4  # per pixel side

# The sizes of the hicolor icon theme the window icon is drawn at, beside its 256 pixel resource.
ICON_SIZES = (16, 24, 32, 48, 64, 128)

# The program's blue, and the colours of its round buttons.
BLUE = (80, 134, 247)
BLUE_DARK = (58, 108, 222)
ORANGE = (255, 120, 50)
PURPLE = (144, 101, 250)
RED = (228, 72, 62)
GREEN = (46, 168, 92)
WHITE = (255, 255, 255)
SILVER = (214, 219, 227)
SILVER_EDGE = (148, 156, 170)
SLOT = (96, 104, 120)


# ---- shapes: a membership test and a bounding box (x0, y0, x1, y1) ----

class Shape:
    def __init__(self, contains, bbox):
        self.contains = contains
        self.bbox = bbox

    def __or__(self, other):
        a, b = self.contains, other.contains
        return Shape(lambda x, y: a(x, y) or b(x, y), union_box(self.bbox, other.bbox))

    def __sub__(self, other):
        a, b = self.contains, other.contains
        return Shape(lambda x, y: a(x, y) and not b(x, y), self.bbox)

    def __and__(self, other):
        a, b = self.contains, other.contains
        (ax0, ay0, ax1, ay1), (bx0, by0, bx1, by1) = self.bbox, other.bbox
        return Shape(lambda x, y: a(x, y) and b(x, y),
                     (max(ax0, bx0), max(ay0, by0), min(ax1, bx1), min(ay1, by1)))


def union_box(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def circle(cx, cy, r):
    rr = r * r
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rr, (cx - r, cy - r, cx + r, cy + r))


def rect(x0, y0, x1, y1, radius=0.0):
    r = min(radius, (x1 - x0) / 2, (y1 - y0) / 2)

    def contains(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r

    return Shape(contains, (x0, y0, x1, y1))


def polygon(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    edges = list(zip(points, points[1:] + points[:1]))

    def contains(x, y):
        inside = False
        for (xa, ya), (xb, yb) in edges:
            if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                inside = not inside
        return inside

    return Shape(contains, (min(xs), min(ys), max(xs), max(ys)))


def capsule(xa, ya, xb, yb, width):
    """A line from a to b, width thick, with round ends."""
    h = width / 2
    dx, dy = xb - xa, yb - ya
    ll = dx * dx + dy * dy or 1.0

    def contains(x, y):
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / ll))
        px, py = xa + t * dx - x, ya + t * dy - y
        return px * px + py * py <= h * h

    return Shape(contains, (min(xa, xb) - h, min(ya, yb) - h, max(xa, xb) + h, max(ya, yb) + h))


def arc(cx, cy, r_in, r_out, start, end):
    """A ring between two radii, from angle start to end (degrees, clockwise on screen, 0 = right)."""
    span = (end - start) % 360 or 360

    def contains(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if d < r_in * r_in or d > r_out * r_out:
            return False
        return (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360 <= span

    return Shape(contains, (cx - r_out, cy - r_out, cx + r_out, cy + r_out))


def transformed(shape, angle, scale, cx, cy):
    """The shape drawn in a local frame (origin at the shape's (0, 0)) turned by angle degrees,
    scaled, and placed with its origin at (cx, cy)."""
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    inner = shape.contains

    def contains(x, y):
        dx, dy = (x - cx) / scale, (y - cy) / scale
        return inner(dx * c + dy * s, -dx * s + dy * c)

    x0, y0, x1, y1 = shape.bbox
    corners = [(cx + scale * (px * c - py * s), cy + scale * (px * s + py * c))
               for px, py in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))]
    return Shape(contains, (min(p[0] for p in corners), min(p[1] for p in corners),
                            max(p[0] for p in corners), max(p[1] for p in corners)))


# ---- canvas: premultiplied RGBA in floats ----

class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, colour, opacity=1.0):
        x0, y0, x1, y1 = shape.bbox
        px0, py0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        px1, py1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
        total = SAMPLES * SAMPLES
        contains = shape.contains
        r, g, b = (c / 255.0 for c in colour)
        for py in range(py0, py1):
            for px in range(px0, px1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if contains(px + ox, py + oy):
                            hits += 1
                if hits:
                    a = opacity * hits / total
                    p = self.pixels[py * self.width + px]
                    keep = 1.0 - a
                    p[0] = r * a + p[0] * keep
                    p[1] = g * a + p[1] * keep
                    p[2] = b * a + p[2] * keep
                    p[3] = a + p[3] * keep

    def rgba_rows(self):
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                if a > 0:
                    row += bytes(min(255, round(c / a * 255)) for c in (r, g, b))
                else:
                    row += b"\0\0\0"
                row.append(round(a * 255))
            yield bytes(row)


def write_png(path, canvas):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in canvas.rgba_rows())
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def write_bmp(path, rows):
    """A 24-bit BMP from rows of (r, g, b) pixels, top row first."""
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):  # BMP stores the bottom row first
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def output(*parts):
    return os.path.join(RESOURCES, *parts)


# ---- drawings ----

def draw_stick(canvas, cx, cy, scale, body, body_shade, connector, connector_edge, slots, shadow=True):
    """A USB stick lying along its local x axis (connector at +x), turned 45 degrees so that the
    connector points to the top right. Local length 48 (-24 to 24), width 19."""
    place = lambda shape: transformed(shape, -45, scale, cx, cy)
    lanyard = circle(-19.0, 0.0, 2.3)
    body_shape = rect(-24.0, -9.5, 11.0, 9.5, 4.0) - lanyard
    if shadow:
        canvas.fill(transformed(body_shape | rect(10.0, -6.5, 24.0, 6.5, 0.8), -45, scale, cx, cy + scale),
                    (0, 0, 0), 0.14)
    canvas.fill(place(rect(10.0, -6.5, 24.0, 6.5, 0.8)), connector_edge)
    canvas.fill(place(rect(11.0, -5.5, 23.0, 5.5, 0.4)), connector)
    canvas.fill(place(rect(15.5, -4.0, 19.0, -1.4, 0.3)), slots)
    canvas.fill(place(rect(15.5, 1.4, 19.0, 4.0, 0.3)), slots)
    canvas.fill(place(body_shape), body)
    # The lower third of the body a shade darker: a flat two-tone surface.
    canvas.fill(place(body_shape & rect(-24.0, 3.2, 11.0, 9.5)), body_shade)
    # A recessed label plate.
    canvas.fill(place(rect(-12.5, -4.5, 6.0, 1.6, 1.4)), WHITE, 0.28)


def leaf(length, width):
    """A leaf along the local x axis, centred on the origin: the lens between two circles."""
    a = (length * length / 4 - width * width / 4) / width
    r = a + width / 2
    return circle(0.0, a, r) & circle(0.0, -a, r) & rect(-length / 2, -width / 2, length / 2, width / 2)


def draw_leaf_badge(canvas, cx, cy, radius):
    """The brand's mark: a green disc in a white ring, with a white leaf and its midrib."""
    k = radius / 10.0
    place = lambda shape: transformed(shape, -45, k, cx + 0.6 * k, cy - 0.6 * k)
    canvas.fill(circle(cx, cy, radius * 1.14), WHITE)
    canvas.fill(circle(cx, cy, radius), GREEN)
    canvas.fill(place(leaf(14.0, 8.2)), WHITE)
    canvas.fill(place(capsule(-6.5, 0.0, 4.6, 0.0, 1.1)), GREEN)
    canvas.fill(place(capsule(-8.2, 0.0, -5.0, 0.0, 1.5)), WHITE)


def usb_item_icons():
    plain = Canvas(50, 50)
    draw_stick(plain, 25.0, 24.5, 1.0, BLUE, BLUE_DARK, SILVER, SILVER_EDGE, SLOT)
    write_png(output("images", "UsbItemIcon.png"), plain)

    brand = Canvas(50, 50)
    draw_stick(brand, 23.0, 23.0, 0.93, BLUE, BLUE_DARK, SILVER, SILVER_EDGE, SLOT)
    draw_leaf_badge(brand, 38.0, 38.0, 9.6)
    write_png(output("images", "UsbItemIcon_Vantor.png"), brand)


def gauges():
    """1 x 11 vertical gradients for the used part of a gauge: light on top, deeper below."""
    def gradient(top, bottom):
        return [[tuple(round(t + (b - t) * i / 10) for t, b in zip(top, bottom))] for i in range(11)]

    write_bmp(output("images", "usbItemGraphBack.bmp"), gradient((146, 186, 255), (52, 102, 222)))
    write_bmp(output("images", "usbItemGraphBackFull.bmp"), gradient((255, 138, 124), (200, 38, 32)))


def eject_glyph():
    return (polygon([(30.0, 16.5), (43.5, 31.0), (16.5, 31.0)])
            | rect(16.5, 35.0, 43.5, 40.5, 1.0))


def pencil_glyph(cx, cy, scale):
    """A pencil with its tip to the bottom left, a gap between tip, body and eraser."""
    parts = (polygon([(9.0, -4.6), (9.0, 4.6), (17.5, 0.0)])
             | rect(-9.5, -4.6, 7.5, 4.6)
             | rect(-16.5, -4.6, -11.0, 4.6, 1.6))
    return transformed(parts, 135, scale, cx, cy)


def paper_plane(canvas, scale):
    """A folded paper plane heading to the top right, centred in a 60 x 60 canvas: the left wing
    in white, the right wing and the tail in fainter whites so that the folds show."""
    parts = (([(-17.0, 1.0), (16.0, -15.0), (-4.0, 7.0)], 1.0),
             ([(-4.0, 7.0), (16.0, -15.0), (7.0, 15.0)], 0.8),
             ([(-4.0, 7.0), (1.5, 10.5), (-3.0, 16.0)], 0.6))
    for points, opacity in parts:
        canvas.fill(transformed(polygon(points), 0, scale, 30.0, 30.0), WHITE, opacity)


def button_icons():
    """Icons of the round buttons: white glyphs on a clear 60 x 60 ground, drawn over a coloured
    disc of radius 25 around the centre."""
    eject = Canvas(60, 60)
    eject.fill(eject_glyph(), WHITE)
    write_png(output("images", "EjectUsb.png"), eject)

    edit = Canvas(60, 60)
    edit.fill(pencil_glyph(30.5, 29.5, 1.0), WHITE)
    write_png(output("images", "editIcon.png"), edit)

    send = Canvas(60, 60)
    paper_plane(send, 1.0)
    write_png(output("images", "sendQmf.png"), send)


def question_glyph():
    cx, cy, mid = 30.0, 23.5, 7.6
    hook = arc(cx, cy, mid - 2.4, mid + 2.4, 180.0, 90.0)
    end = circle(cx - mid, cy, 2.4)
    stem = rect(cx - 2.4, cy + mid - 0.5, cx + 2.4, cy + mid + 5.2)
    dot = circle(cx, 42.6, 2.8)
    return hook | end | stem | dot


def trash_glyph():
    lid = rect(19.5, 18.0, 40.5, 21.6, 1.2)
    handle = rect(26.0, 14.8, 34.0, 19.0, 1.4) - rect(28.2, 16.8, 31.8, 19.0)
    can = polygon([(21.8, 23.4), (38.2, 23.4), (36.6, 43.8), (23.4, 43.8)])
    slots = rect(25.4, 27.0, 27.2, 40.5, 0.9) | rect(29.1, 27.0, 30.9, 40.5, 0.9) | rect(32.8, 27.0, 34.6, 40.5, 0.9)
    return lid | handle | (can - slots)


def dialog_icons():
    """60 x 60 icons of the overlay dialogs, on their light panel: a coloured disc, a white glyph."""
    def disc(colour):
        canvas = Canvas(60, 60)
        canvas.fill(circle(30.0, 30.0, 28.5), colour)
        return canvas

    question = disc(BLUE)
    question.fill(question_glyph(), WHITE)
    write_png(output("images", "questionIcon.png"), question)

    delete = disc(RED)
    delete.fill(trash_glyph(), WHITE)
    write_png(output("images", "deleteFileAction.png"), delete)

    rename = disc(ORANGE)
    rename.fill(pencil_glyph(30.5, 29.5, 1.05), WHITE)
    write_png(output("images", "renameFileAction.png"), rename)

    send = disc(PURPLE)
    paper_plane(send, 1.05)
    write_png(output("images", "sendQmfAction.png"), send)


def app_icon(size):
    """The window icon, drawn at size x size pixels: a white stick with the brand's leaf on a blue
    rounded square."""
    k = size / 128.0
    canvas = Canvas(size, size)
    square = rect(4.0 * k, 4.0 * k, size - 4.0 * k, size - 4.0 * k, 26.0 * k)
    for i in range(size):  # vertical gradient, one band per pixel row
        t = i / (size - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip((104, 156, 252), (62, 110, 230)))
        canvas.fill(square & rect(0.0, i, size, i + 1.0), colour)
    draw_stick(canvas, 60.0 * k, 60.0 * k, 2.05 * k, WHITE, (222, 232, 252), (236, 241, 252),
               (180, 198, 240), BLUE_DARK, shadow=False)
    draw_leaf_badge(canvas, 92.0 * k, 92.0 * k, 18.0 * k)
    return canvas


def app_icons():
    """The window icon in the resources, and drawn again at each smaller size of the desktop's icon
    theme, which the install puts in place (the 256 pixel one is the resource itself)."""
    write_png(output("images", "appIcon.png"), app_icon(256))
    for size in ICON_SIZES:
        write_png(output("icons", "appIcon-%d.png" % size), app_icon(size))


def arrows():
    """10 x 10 scroll-bar arrows: dark under the pointer, light at rest ("_disabled")."""
    shapes = {
        "up": polygon([(5.0, 2.6), (9.2, 7.2), (0.8, 7.2)]),
        "down": polygon([(0.8, 2.8), (9.2, 2.8), (5.0, 7.4)]),
        "left": polygon([(2.6, 5.0), (7.2, 0.8), (7.2, 9.2)]),
        "right": polygon([(2.8, 0.8), (7.4, 5.0), (2.8, 9.2)]),
    }
    for name, shape in shapes.items():
        for suffix, colour in (("", (80, 80, 80)), ("_disabled", (168, 168, 168))):
            canvas = Canvas(10, 10)
            canvas.fill(shape, colour)
            write_png(output("css", "rc", name + "_arrow" + suffix + ".png"), canvas)


if __name__ == "__main__":
    os.makedirs(output("css", "rc"), exist_ok=True)
    os.makedirs(output("icons"), exist_ok=True)
    usb_item_icons()
    gauges()
    button_icons()
    dialog_icons()
    app_icons()
    arrows()

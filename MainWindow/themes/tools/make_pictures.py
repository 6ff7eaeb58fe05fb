#!/usr/bin/env python3
"""Draws every picture of the theme as a small RGBA PNG, and the loading animation as a GIF.

Run from anywhere: writes into MainWindow/themes/images/<folder>/ and, for the edition's own
pictures, MainWindow/resources/different/<edition>/. Shapes are signed distance functions, so
edges get one pixel of anti-aliasing without supersampling. A style sheet picture's name ends
in its size (close10x10.png); state variants carry _hover, _press, _disabled before it.
Pictures that code loads by a fixed name (start.png, center.png) carry no size.
"""

import math
import os
import struct
import sys
import zlib

PROGRAM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

BLUE = "#399BFF"
BLUE_LIGHT = "#5cadff"
BLUE_DARK = "#1f7fe0"
SKY = "#009FFF"
WHITE = "#ffffff"

# Glyph colours by background: dark control bar and video area, white list panels.
ON_DARK = {"": "#c8ccd4", "_hover": BLUE_LIGHT, "_press": BLUE_DARK, "_disabled": "#5c626c"}
ON_LIGHT = {"": "#8a919c", "_hover": BLUE, "_press": BLUE_DARK}
ON_BLUE = {"": "#e6f1ff", "_hover": WHITE, "_press": "#b8d8ff"}


def rgba(colour, alpha=1.0):
    c = colour.lstrip("#")
    return (int(c[0:2], 16) / 255, int(c[2:4], 16) / 255, int(c[4:6], 16) / 255, alpha)


# Signed distance functions: negative inside, in pixels.
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy, hw, hh = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hw, abs(y - cy) - hh
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return d


def frame(x0, y0, x1, y1, w, radius=0.0):
    inner = box(x0, y0, x1, y1, radius)
    return lambda x, y: abs(inner(x, y) + w / 2) - w / 2


def segment(ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - w / 2
    return d


def polyline(points, w):
    parts = [segment(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def polygon(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        sign = 1.0
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            c1, c2, c3 = y >= ay, y < by, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
        return sign * best
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def cut(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def clip(shape, mask):
    return lambda x, y: max(shape(x, y), mask(x, y))


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def fill(self, shape, colour, alpha=1.0):
        r, g, b, a = rgba(colour, alpha)
        for y in range(self.h):
            for x in range(self.w):
                cover = min(1.0, max(0.0, 0.5 - shape(x + 0.5, y + 0.5))) * a
                if cover <= 0:
                    continue
                p = self.px[y * self.w + x]
                out = cover + p[3] * (1 - cover)
                for i, c in enumerate((r, g, b)):
                    p[i] = (c * cover + p[i] * p[3] * (1 - cover)) / out
                p[3] = out
        return self

    def gradient(self, top, bottom):
        t, b = rgba(top), rgba(bottom)
        for y in range(self.h):
            f = y / max(1, self.h - 1)
            row = [t[i] + (b[i] - t[i]) * f for i in range(4)]
            for x in range(self.w):
                self.px[y * self.w + x] = list(row)
        return self

    def png(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for p in self.px[y * self.w:(y + 1) * self.w]:
                raw.extend(round(max(0.0, min(1.0, v)) * 255) for v in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))

    def indices(self, palette, background):
        """The pixels as palette indices: transparent ones give 0, the others are laid over
        `background` and take the nearest colour."""
        back = rgba(background)
        out = bytearray()
        for p in self.px:
            if p[3] < 1 / 255:
                out.append(0)
                continue
            r, g, b = (p[i] * p[3] + back[i] * (1 - p[3]) for i in range(3))
            out.append(min(range(1, len(palette)),
                           key=lambda i: (palette[i][0] / 255 - r) ** 2 + (palette[i][1] / 255 - g) ** 2
                           + (palette[i][2] / 255 - b) ** 2))
        return bytes(out)


def lzw(indices, min_size=8):
    """GIF's variable-length LZW, clearing the table when it is full."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    state = {"bits": 0, "count": 0, "size": min_size + 1}

    def emit(code):
        state["bits"] |= code << state["count"]
        state["count"] += state["size"]
        while state["count"] >= 8:
            out.append(state["bits"] & 0xFF)
            state["bits"] >>= 8
            state["count"] -= 8

    def fresh():
        state["size"] = min_size + 1
        return {bytes([i]): i for i in range(clear)}, end + 1

    table, next_code = fresh()
    emit(clear)
    word = b""
    for index in indices:
        longer = word + bytes([index])
        if longer in table:
            word = longer
            continue
        emit(table[word])
        if next_code >= 4095:
            emit(clear)
            table, next_code = fresh()
        else:
            if next_code >= 1 << state["size"] and state["size"] < 12:
                state["size"] += 1
            table[longer] = next_code
            next_code += 1
        word = bytes([index])
    if word:
        emit(table[word])
    emit(end)
    if state["count"]:
        out.append(state["bits"] & 0xFF)
    return bytes(out)


def gif(w, h, frames, palette, delay_cs):
    """A looping GIF89a of palette-index frames; index 0 is transparent."""
    table = bytearray()
    for i in range(256):
        table.extend(palette[i] if i < len(palette) else (0, 0, 0))
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + table)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        # Each frame replaces the last: restore to background, index 0 transparent.
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x08"
        packed = lzw(frame)
        for i in range(0, len(packed), 255):
            block = packed[i:i + 255]
            data += bytes([len(block)]) + block
        data += b"\x00"
    return bytes(data + b"\x3B")


# Everything the script writes, by its path under MainWindow/.
PICTURES = {}
ANIMATIONS = {}


def picture(folder, name, w, h, draw):
    PICTURES[f"themes/images/{folder}/{name}{w}x{h}.png"] = (w, h, draw)


def named(path, w, h, draw):
    """A picture that code loads by a fixed name."""
    PICTURES[path] = (w, h, draw)


def glyph(folder, name, w, h, shape, colours):
    """One glyph in each state colour."""
    for state, colour in colours.items():
        picture(folder, name + state, w, h, lambda c, s=shape, k=colour: c.fill(s, k))


# Glyph shapes, most on a 20 x 20 or 16 x 16 grid.
def stop_shape():
    return box(5, 5, 15, 15, 2)


def skip_shape(forward):
    bar = box(14, 5, 16, 15, 1) if forward else box(4, 5, 6, 15, 1)
    tri = polygon([(5, 4.5), (14, 10), (5, 15.5)] if forward else [(15, 4.5), (6, 10), (15, 15.5)])
    return union(bar, tri)


def speed_shape(forward):
    if forward:
        return union(polygon([(3, 5), (10, 10), (3, 15)]), polygon([(10, 5), (17, 10), (10, 15)]))
    return union(polygon([(17, 5), (10, 10), (17, 15)]), polygon([(10, 5), (3, 10), (10, 15)]))


def speaker_shape():
    return polygon([(3, 7.5), (6.5, 7.5), (11, 3.5), (11, 16.5), (6.5, 12.5), (3, 12.5)])


def sound_shape():
    waves = union(clip(ring(10.5, 10, 3.5, 1.5), box(12, 0, 20, 20)),
                  clip(ring(10.5, 10, 6.5, 1.5), box(12, 0, 20, 20)))
    return union(speaker_shape(), waves)


def mute_shape():
    return union(speaker_shape(), segment(13, 7.5, 18, 12.5, 1.6), segment(18, 7.5, 13, 12.5, 1.6))


def loop_shape():
    track = cut(frame(3, 6, 17, 15, 1.6, 3.5), union(box(9, 4, 13, 9), box(7, 12, 11, 17)))
    heads = union(polygon([(9.5, 3.8), (13.8, 6.8), (9.5, 9.8)]), polygon([(10.5, 11.2), (6.2, 14.2), (10.5, 17.2)]))
    return union(track, heads)


def order_shape():
    lines = union(box(3, 4, 14, 5.6, 0.8), box(3, 9.2, 14, 10.8, 0.8), box(3, 14.4, 10, 16, 0.8))
    return union(lines, polygon([(12, 12), (18, 15.2), (12, 18.4)]))


def camera_shape():
    body = union(box(2, 6, 18, 16, 2), box(7, 4, 13, 7, 1))
    return cut(body, ring(10, 11, 2.6, 1.6))


def full_shape(exit_):
    corners = []
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        cx, cy = 10 - 6.5 * sx, 10 - 6.5 * sy
        if exit_:
            cx, cy = 10 - 2.5 * sx, 10 - 2.5 * sy
            pts = [(cx - 4 * sx, cy), (cx, cy), (cx, cy - 4 * sy)]
        else:
            pts = [(cx, cy + 4 * sy), (cx, cy), (cx + 4 * sx, cy)]
        corners.append(polyline(pts, 1.8))
    return union(*corners)


def folder_shape(scale=1.0, open_=False):
    s = scale
    back = union(box(1.5 * s, 3 * s, 7 * s, 6 * s, 1 * s), box(1.5 * s, 4.5 * s, 14.5 * s, 13.5 * s, 1.5 * s))
    if open_:
        return union(cut(back, box(0, 7 * s, 16 * s, 16 * s)),
                     polygon([(3.5 * s, 7.5 * s), (15.5 * s, 7.5 * s), (13.5 * s, 13.5 * s), (1.5 * s, 13.5 * s)]))
    return back


def folder_outline():
    return cut(folder_shape(), union(box(3, 6.5, 13, 12, 0.5), box(3, 4.5, 6, 5.5)))


def play_tri(cx, cy, size):
    return polygon([(cx - size * 0.4, cy - size / 2), (cx + size * 0.6, cy), (cx - size * 0.4, cy + size / 2)])


def pencil_shape():
    return union(segment(4, 12, 11.5, 4.5, 2.8), polygon([(2.5, 13.5), (3, 10.8), (5.2, 13)]),
                 box(2, 14, 14, 15, 0.5))


def bin_shape():
    body = cut(box(4, 5, 12, 14.5, 1.5), union(box(6.2, 7, 7.2, 12.5), box(8.8, 7, 9.8, 12.5)))
    return union(body, box(2.5, 3.2, 13.5, 4.6, 0.7), box(6, 1.5, 10, 3.5, 0.8))


def plus_shape(cx, cy, half, w):
    return union(segment(cx - half, cy, cx + half, cy, w), segment(cx, cy - half, cx, cy + half, w))


def chevron(points, w=1.8):
    return polyline(points, w)


def refresh_shape():
    arc = clip(ring(8, 8, 5, 1.8), cut(box(0, 0, 16, 16), polygon([(8, 8), (16, 1), (16, 8)])))
    return union(arc, polygon([(10.5, 1.5), (15.5, 3.5), (11.5, 7.5)]))


def download_shape():
    return union(segment(8, 2, 8, 9.5, 1.8), polygon([(4, 7.5), (12, 7.5), (8, 11.5)]),
                 box(2.5, 13, 13.5, 14.6, 0.8))


def search_shape():
    return union(ring(7, 7, 4.3, 1.7), segment(10.2, 10.2, 14, 14, 2.2))


def back_shape():
    return union(chevron([(7.5, 3.5), (3, 8), (7.5, 12.5)]), segment(3.5, 8, 13, 8, 1.8))


def link_shape():
    a = cut(box(1.5, 5, 9.5, 11, 3), box(3.3, 6.8, 7.7, 9.2, 1.2))
    b = cut(box(6.5, 5, 14.5, 11, 3), box(8.3, 6.8, 12.7, 9.2, 1.2))
    return union(cut(a, box(6.6, 6.8, 9.4, 9.2)), b)


def book_shape():
    return cut(box(2.5, 1.5, 13.5, 14.5, 2), play_tri(8, 8, 6))


def head_shape(cx, cy, r):
    return union(circle(cx, cy - r * 0.35, r * 0.42),
                 clip(circle(cx, cy + r * 0.95, r * 0.78), box(0, 0, 1000, cy + r * 0.75)))


# Title strip.
def draw_top_back(c):
    c.gradient("#40a2ff", "#3595fa")
    c.fill(box(0, 36, 880, 37), "#2f87e6")


picture("titlebar", "top_back", 880, 37, draw_top_back)
glyph("titlebar", "close", 10, 10, union(segment(1, 1, 9, 9, 1.5), segment(9, 1, 1, 9, 1.5)), ON_BLUE)
glyph("titlebar", "window", 10, 10, frame(0.5, 0.5, 9.5, 9.5, 1.3, 0.8), ON_BLUE)
glyph("titlebar", "min", 9, 1, box(0, 0, 9, 1), ON_BLUE)
glyph("titlebar", "menu", 11, 6, chevron([(1.2, 1.2), (5.5, 4.8), (9.8, 1.2)], 1.5), ON_BLUE)
glyph("titlebar", "me", 13, 13, cut(circle(6.5, 6.5, 6.5), cut(circle(6.5, 6.5, 5.3), head_shape(6.5, 6.5, 5))),
      {"": ON_BLUE[""], "_hover": WHITE})


# Start page: the open button and the logo that a disabled button shows.
def draw_open(fill):
    def draw(c):
        c.fill(box(0.5, 0.5, 144.5, 45.5, 22.5), fill)
        c.fill(cut(circle(30, 23, 10), play_tri(31, 23, 9)), WHITE)
    return draw


for state, colour in {"": BLUE, "_hover": BLUE_LIGHT, "_press": BLUE_DARK}.items():
    picture("center", "open" + state, 145, 46, draw_open(colour))


def draw_logo(c):
    c.fill(circle(191.5, 92, 66), BLUE, 0.12)
    c.fill(box(131, 52, 252, 130, 10), BLUE)
    c.fill(box(139, 60, 244, 122, 5), "#eaf4ff")
    c.fill(play_tri(192, 91, 30), BLUE)
    c.fill(box(176, 136, 207, 142, 3), BLUE)
    c.fill(box(160, 146, 223, 151, 2.5), BLUE, 0.6)


picture("center", "logo", 383, 209, draw_logo)


# Seek slider: groove pieces stretched by border-image, handle by state.
for name, colour in {"groove": "#4a505a", "groove_disabled": "#363a41",
                     "played": BLUE, "played_hover": BLUE_LIGHT}.items():
    picture("progressbar", name, 10, 4, lambda c, k=colour: c.fill(box(0, 0, 10, 4, 2), k))


def draw_handle(ring_colour, centre, r=5.5):
    def draw(c):
        c.fill(circle(7, 7, 6.5), "#000000", 0.25)
        c.fill(circle(7, 7, r), ring_colour)
        c.fill(circle(7, 7, 2.3), centre)
    return draw


picture("progressbar", "handle", 14, 14, draw_handle(WHITE, BLUE, 5))
picture("progressbar", "handle_hover", 14, 14, draw_handle(WHITE, BLUE, 6))
picture("progressbar", "handle_press", 14, 14, draw_handle(BLUE_DARK, WHITE, 6))
picture("progressbar", "handle_disabled", 14, 14, draw_handle("#6b717b", "#4a505a", 5))


# Control bar.
glyph("playbar", "stop", 20, 20, stop_shape(), ON_DARK)
glyph("playbar", "pre", 20, 20, skip_shape(False), ON_DARK)
glyph("playbar", "next", 20, 20, skip_shape(True), ON_DARK)
HOVER_ONLY = {k: ON_DARK[k] for k in ("", "_hover")}
glyph("playbar", "fast", 20, 20, speed_shape(True), HOVER_ONLY)
glyph("playbar", "slow", 20, 20, speed_shape(False), HOVER_ONLY)
glyph("playbar", "sound", 20, 20, sound_shape(), HOVER_ONLY)
glyph("playbar", "mute", 20, 20, mute_shape(), HOVER_ONLY)
glyph("playbar", "order", 20, 20, order_shape(), HOVER_ONLY)
glyph("playbar", "loop", 20, 20, loop_shape(), HOVER_ONLY)
glyph("playbar", "shot", 20, 20, camera_shape(), HOVER_ONLY)
glyph("playbar", "full", 20, 20, full_shape(False), HOVER_ONLY)
glyph("playbar", "exitfull", 20, 20, full_shape(True), HOVER_ONLY)
glyph("playbar", "open", 20, 20, folder_shape(1.25), HOVER_ONLY)


def draw_round(fill, mark):
    def draw(c):
        c.fill(circle(16, 16, 15.5), fill)
        c.fill(mark, WHITE)
    return draw


PAUSE = union(box(11, 10, 14.5, 22, 1.2), box(17.5, 10, 21, 22, 1.2))
for state, colour in {"": BLUE, "_hover": BLUE_LIGHT}.items():
    picture("playbar", "play" + state, 32, 32, draw_round(colour, play_tri(17, 16, 13)))
    picture("playbar", "pause" + state, 32, 32, draw_round(colour, PAUSE))
picture("playbar", "volume_handle", 10, 10, lambda c: c.fill(circle(5, 5, 4.5), WHITE))
picture("playbar", "volume_handle_hover", 10, 10, lambda c: c.fill(circle(5, 5, 4.5), BLUE_LIGHT))


# Course library tree rows, on white.
picture("category", "topicon", 16, 16, lambda c: c.fill(folder_shape(), BLUE))
picture("category", "groupicon", 16, 16, lambda c: c.fill(folder_outline(), BLUE))
picture("category", "courseicon", 16, 16, lambda c: c.fill(book_shape(), SKY))
glyph("category", "edit", 16, 16, pencil_shape(), {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "delete", 16, 16, bin_shape(), {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "addcategory", 16, 16,
      union(cut(folder_shape(), box(8, 7, 16, 16)), plus_shape(12, 11.5, 3.2, 1.6)),
      {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "addcourse", 16, 16, cut(circle(8, 8, 6.8), plus_shape(8, 8, 3.5, 1.6)),
      {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "createcategory", 16, 16, union(folder_outline(), plus_shape(12.5, 12.5, 3, 1.5)),
      {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "createcourse", 16, 16, union(cut(book_shape(), box(9, 9, 16, 16)), plus_shape(12.5, 12.5, 3, 1.5)),
      {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "expand", 16, 16, chevron([(6, 3.5), (10.5, 8), (6, 12.5)]), {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "collapse", 16, 16, chevron([(3.5, 6), (8, 10.5), (12.5, 6)]), {k: ON_LIGHT[k] for k in ("", "_hover")})
glyph("category", "refresh", 16, 16, refresh_shape(), ON_LIGHT)
glyph("category", "branch_closed", 10, 10, polygon([(3, 1.5), (7.5, 5), (3, 8.5)]), {"": ON_LIGHT[""]})
glyph("category", "branch_open", 10, 10, polygon([(1.5, 3), (8.5, 3), (5, 7.5)]), {"": ON_LIGHT[""]})


def draw_empty_box(c):
    c.fill(circle(60, 54, 42), "#eef3f9")
    c.fill(polygon([(30, 44), (90, 44), (84, 78), (36, 78)]), "#c9d3df")
    c.fill(polygon([(36, 30), (84, 30), (90, 44), (30, 44)]), "#dde4ec")
    c.fill(box(48, 52, 72, 56, 2), WHITE)


picture("category", "course_empty", 120, 100, draw_empty_box)


# Play list and lesson rows.
def draw_split(fill, mark, right):
    def draw(c):
        c.fill(box(0.5, 0.5, 20.5, 99.5, 4), fill)
        pts = [(8, 44), (13, 50), (8, 56)] if right else [(13, 44), (8, 50), (13, 56)]
        c.fill(chevron(pts, 2), mark)
    return draw


picture("playerlist", "left", 21, 100, draw_split("#3a3f47", "#c8ccd4", False))
picture("playerlist", "left_hover", 21, 100, draw_split(BLUE, WHITE, False))
picture("playerlist", "left_press", 21, 100, draw_split(BLUE_DARK, WHITE, False))
picture("playerlist", "right_press", 21, 100, draw_split(BLUE_DARK, WHITE, True))
glyph("playerlist", "download", 16, 16, download_shape(), ON_LIGHT)
glyph("playerlist", "delete", 16, 16, bin_shape(), ON_LIGHT)
glyph("playerlist", "dir", 16, 16, folder_shape(), ON_LIGHT)
glyph("playerlist", "order", 16, 16,
      union(box(2, 3, 10, 4.6, 0.8), box(2, 7.2, 8, 8.8, 0.8), box(2, 11.4, 6, 13, 0.8),
            segment(12.5, 3, 12.5, 11, 1.6), polygon([(9.5, 10), (15.5, 10), (12.5, 14)])), ON_LIGHT)
picture("playerlist", "folder", 16, 16, lambda c: c.fill(folder_shape(), "#f5b83d"))
picture("playerlist", "folder_open", 16, 16, lambda c: c.fill(folder_shape(open_=True), "#f5b83d"))
glyph("playerlist", "branch_closed", 10, 10, polygon([(3, 1.5), (7.5, 5), (3, 8.5)]), {"": ON_LIGHT[""]})
glyph("playerlist", "branch_open", 10, 10, polygon([(1.5, 3), (8.5, 3), (5, 7.5)]), {"": ON_LIGHT[""]})
glyph("playerlist", "check", 12, 12, chevron([(2, 6.5), (5, 9.5), (10.5, 3)], 1.8), {"": BLUE, "_hover": WHITE})


# Course page and search.
HOVER_LIGHT = {k: ON_LIGHT[k] for k in ("", "_hover")}
glyph("course", "back", 16, 16, back_shape(), HOVER_LIGHT)
glyph("course", "bind", 16, 16, link_shape(), HOVER_LIGHT)
glyph("course", "search", 16, 16, search_shape(), HOVER_LIGHT)


# Account page.
def draw_user_empty(c):
    c.fill(circle(60, 52, 42), "#eef3f9")
    c.fill(cut(circle(60, 52, 26), cut(circle(60, 52, 23), head_shape(60, 52, 22))), "#c9d3df")


picture("user", "user_empty", 120, 100, draw_user_empty)
glyph("user", "del", 16, 16, bin_shape(), HOVER_LIGHT)
picture("user", "radio", 16, 16, lambda c: c.fill(ring(8, 8, 6.2, 1.4), "#b4bcc7"))
picture("user", "radio_checked", 16, 16,
        lambda c: c.fill(ring(8, 8, 6.2, 1.4), BLUE).fill(circle(8, 8, 3.4), BLUE))


# Pictures that code loads by name.
# Seek slider: the segment loop's marks, drawn with their top-left corner at the mark.
def draw_start_mark(c):
    c.fill(box(0, 0, 1.6, 12, 0.5), "#3ccf7e")
    c.fill(polygon([(1.6, 0.5), (7.8, 3.4), (1.6, 6.3)]), "#3ccf7e")


def draw_end_mark(c):
    c.fill(box(0, 0, 1.6, 12, 0.5), "#ff8a3d")
    c.fill(polygon([(1.6, 0.5), (7.8, 0.5), (5.6, 3.4), (7.8, 6.3), (1.6, 6.3)]), "#ff8a3d")


named("themes/images/start.png", 8, 12, draw_start_mark)
named("themes/images/end.png", 8, 12, draw_end_mark)


# The text strip under the video: a dark band that darkens downwards, stretched to the width.
def draw_ad_back(c):
    for y in range(c.h):
        c.fill(box(0, y, c.w, y + 1), "#000000", 0.45 + 0.3 * y / (c.h - 1))
    c.fill(box(0, 0, c.w, 1), BLUE, 0.8)


named("themes/images/center/ad_backimg.png", 200, 40, draw_ad_back)


# A course without a cover picture of its own.
def draw_default_course(c):
    c.fill(box(0.5, 0.5, 95.5, 53.5, 4), "#dfe7f1")
    c.fill(circle(48, 27, 15), BLUE)
    c.fill(play_tri(49, 27, 13), WHITE)


named("themes/images/course/default_image.png", 96, 54, draw_default_course)


# The edition's centre picture on the dark start page, above the open button. Its pale blue
# keeps the open button the one strong blue of the page.
PALE_BLUE = "#b4d4ff"


def draw_centre(c):
    c.fill(circle(191.5, 70, 72), BLUE, 0.10)
    c.fill(box(129, 25, 254, 113, 6), BLUE, 0.18)
    c.fill(frame(126, 22, 257, 116, 3, 8), PALE_BLUE)
    c.fill(play_tri(193, 69, 34), WHITE)
    c.fill(box(176, 122, 207, 127, 2.5), PALE_BLUE, 0.8)
    c.fill(box(160, 131, 223, 135, 2), PALE_BLUE, 0.4)


named("resources/different/MqPlayer/center.png", 383, 209, draw_centre)


# The start page's loading animation: twelve dots around a circle, a bright one running ahead
# of its fading trail, over the start page's background.
def draw_spinner(step, dots=12):
    def draw(c):
        for i in range(dots):
            angle = 2 * math.pi * i / dots - math.pi / 2
            age = (step - i) % dots
            c.fill(circle(20 + 13 * math.cos(angle), 20 + 13 * math.sin(angle), 2.8), BLUE_LIGHT,
                   max(0.15, 1 - age / 8))
    return draw


def blend_palette(colour, background, levels=255):
    top, back = rgba(colour), rgba(background)
    return [tuple(round(255 * (back[k] + (top[k] - back[k]) * i / levels)) for k in range(3))
            for i in range(levels + 1)]


ANIMATIONS["themes/images/center/loading3.gif"] = (
    40, 40, [draw_spinner(step) for step in range(12)], blend_palette(BLUE_LIGHT, "#16181c"), "#16181c", 8)


def write(path, data):
    target = os.path.join(PROGRAM, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(data)


def main():
    for path, (w, h, draw) in sorted(PICTURES.items()):
        canvas = Canvas(w, h)
        draw(canvas)
        write(path, canvas.png())
    for path, (w, h, frames, palette, background, delay_cs) in sorted(ANIMATIONS.items()):
        pixels = []
        for draw in frames:
            canvas = Canvas(w, h)
            draw(canvas)
            pixels.append(canvas.indices(palette, background))
        write(path, gif(w, h, pixels, palette, delay_cs))
    print(f"{len(PICTURES)} pictures, {len(ANIMATIONS)} animations", file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# Draws the large and scalable icons from pictures.txt, the shapes the
# program's own 16 and 32 pixel icons are drawn from. Writes scalable/*.svg
# and 48x48 .. 256x256/*.png (Pillow). Run from this folder.
import os
from PIL import Image, ImageDraw

BLACK = "#000000"  # outlines
LINE = 0.125  # outline width in grid units: 2 pixels at 256


def read_pictures(path):
    # pictures.txt as {name: [(kind, points or rectangle, fill, outline)]}.
    rows = {}
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, kind, x, y, w, h, colour = line.split()
                rows.setdefault(name, []).append((kind, (int(x), int(y), int(w), int(h)), colour))
    pictures = {}
    for name, shapes in rows.items():
        folds = [rect for kind, rect, _ in shapes if kind == "fold"]
        out = pictures[name] = []
        for kind, (x, y, w, h), colour in shapes:
            if kind == "entry":
                out.append(("rect", (x, y, w, h), colour, BLACK))
            elif kind == "mark":
                out.append(("rect", (x, y, w, h), colour, None))
            elif kind == "page":
                page = (x, y, w, h)
                if folds:  # the corner cut along the fold's diagonal
                    fx, fy, fw, fh = folds[0]
                    corners = [(x, y), (fx, y), (x + w, fy + fh), (x + w, y + h), (x, y + h)]
                    out.append(("poly", corners, colour, BLACK))
                else:
                    out.append(("rect", page, colour, BLACK))
            elif kind == "fold":
                out.append(("poly", [(x, y), (x, y + h), (x + w, y + h)], page_colour(shapes), colour))
    return pictures


def page_colour(shapes):
    return next(colour for kind, _, colour in shapes if kind == "page")


PICTURES = read_pictures("pictures.txt")


def points(shape):
    kind, geometry = shape[0], shape[1]
    if kind == "rect":
        x, y, w, h = geometry
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    return geometry


def inset(pts, d):
    # Moves each point d towards the shape's centre, so outlines sit inside it.
    cx = sum(p[0] for p in pts) / len(pts)
    cy = sum(p[1] for p in pts) / len(pts)
    return [(x + (d if x < cx else -d if x > cx else 0), y + (d if y < cy else -d if y > cy else 0)) for x, y in pts]


def svg(shapes):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16">']
    for shape in shapes:
        fill, outline = shape[2], shape[3]
        pts = inset(points(shape), LINE / 2) if outline else points(shape)
        text = " ".join(f"{x:g},{y:g}" for x, y in pts)
        stroke = f' stroke="{outline}" stroke-width="{LINE:g}" stroke-linejoin="miter"' if outline else ""
        out.append(f'  <polygon points="{text}" fill="{fill}"{stroke}/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def png(shapes, size):
    # Drawn four times larger and reduced, for smooth edges.
    big = size * 4
    unit = big / 16
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    line = max(4, round(LINE * unit))
    for shape in shapes:
        pts = [(x * unit, y * unit) for x, y in points(shape)]
        draw.polygon(pts, fill=shape[2])
        if shape[3]:
            inner = inset(pts, line / 2)
            draw.line(inner + [inner[0]], fill=shape[3], width=line, joint="curve")
    return image.resize((size, size), Image.LANCZOS)


os.makedirs("scalable", exist_ok=True)
for name, shapes in PICTURES.items():
    with open(f"scalable/{name}.svg", "w") as f:
        f.write(svg(shapes))
    for size in (48, 64, 128, 256):
        folder = f"{size}x{size}"
        os.makedirs(folder, exist_ok=True)
        png(shapes, size).save(f"{folder}/{name}.png", optimize=True)

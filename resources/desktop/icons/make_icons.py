#!/usr/bin/python3
# Draws the large and scalable icons from the same picture as the program's
# own 16 and 32 pixel icons: shapes on a 16 x 16 grid. Writes
# scalable/*.svg and 48x48 .. 256x256/*.png (Pillow). Run from this folder.
import os
from PIL import Image, ImageDraw

RED, GREEN, BLUE, YELLOW = "#ff0000", "#00ff00", "#0000ff", "#ffff00"
BLACK, GREY, WHITE = "#000000", "#808080", "#ffffff"
LINE = 0.125  # outline width in grid units: 2 pixels at 256

# (kind, points or rectangle, fill, outline)
APPLICATION = [
    ("rect", (1, 3, 4, 8), RED, BLACK),
    ("rect", (6, 3, 3, 10), GREEN, BLACK),
    ("rect", (10, 3, 5, 5), BLUE, BLACK),
    ("rect", (10, 10, 5, 1), YELLOW, None),  # the selection mark
]
DOCUMENT = [
    ("poly", [(2, 0), (11, 0), (14, 3), (14, 16), (2, 16)], WHITE, BLACK),
    ("poly", [(11, 0), (11, 3), (14, 3)], WHITE, GREY),  # the folded corner
    ("rect", (4, 6, 2, 5), RED, BLACK),
    ("rect", (7, 6, 2, 7), GREEN, BLACK),
    ("rect", (10, 6, 2, 3), BLUE, BLACK),
]
PICTURES = {"zebkit": APPLICATION, "application-x-zebkit-document": DOCUMENT}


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

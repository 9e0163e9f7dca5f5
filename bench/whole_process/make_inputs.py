"""Writes the benchmark's GIFs into FOLDER: cartoon-like frames (a banded sky, a textured ground
strip and moving balls). small: 64 x 64 x 8 and large: 1280 x 720 x 120 share one global colour
table of at most 256 colours; medium: 480 x 270 x 60 gives every frame its own local table with
colours of its own, so the whole animation has far more than 256.
Usage: make_inputs.py FOLDER"""
import math
import os
import sys

from PIL import Image, ImageDraw


def frame(width, height, index, count, shift):
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    bands = 12
    for band in range(bands):
        top = band * height * 2 // (3 * bands)
        bottom = (band + 1) * height * 2 // (3 * bands)
        draw.rectangle([0, top, width, bottom], fill=((40 + band * 8 + shift) % 256, 90 + band * 6, 200 - band * 4))
    ground = height * 2 // 3
    draw.rectangle([0, ground, width, height], fill=((70 + shift) % 256, 120, 40))
    step = max(4, width // 80)
    for x in range(0, width, step):
        for y in range(ground, height, step):
            if (x * 7 + y * 13 + index * 3) % 5 == 0:
                draw.rectangle([x, y, x + step // 2, y + step // 2], fill=((90 + shift) % 256, 140, 60))
    radius = max(3, height // 12)
    for ball in range(5):
        angle = 2 * math.pi * (index / count + ball / 5)
        cx = width / 2 + math.cos(angle) * width / 3
        cy = height / 2 + math.sin(angle) * height / 4
        draw.ellipse([cx - radius, cy - radius, cx + radius, cy + radius],
                     fill=(230 - ball * 30, (60 + ball * 30 + shift) % 256, 40 + ball * 20))
    return image


def write(path, width, height, count, local_tables):
    if local_tables:
        frames = [frame(width, height, i, count, i * 3).quantize(colors=200) for i in range(count)]
    else:
        palette_source = frame(width, height, 0, count, 0).quantize(colors=64)
        frames = [frame(width, height, i, count, 0).quantize(palette=palette_source, dither=Image.Dither.NONE)
                  for i in range(count)]
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=80, loop=0, optimize=False)


folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
write(os.path.join(folder, "small.gif"), 64, 64, 8, False)
write(os.path.join(folder, "medium.gif"), 480, 270, 60, True)
write(os.path.join(folder, "large.gif"), 1280, 720, 120, False)

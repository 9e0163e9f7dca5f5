"""Pillow's way to the same sheet: every frame composed by Pillow (seek), pasted into a grid of
COLUMNS columns, saved as PNG with Pillow's defaults. Usage: pillow_sheet.py INPUT COLUMNS OUTPUT"""
import sys

from PIL import Image, ImageSequence

source = Image.open(sys.argv[1])
columns = int(sys.argv[2])
frames = [frame.convert("RGBA") for frame in ImageSequence.Iterator(source)]
width, height = source.size
used_columns = min(columns, len(frames))
rows = (len(frames) + columns - 1) // columns
sheet = Image.new("RGBA", (width * used_columns, height * rows), (0, 0, 0, 0))
for index, frame in enumerate(frames):
    sheet.paste(frame, ((index % columns) * width, (index // columns) * height))
sheet.save(sys.argv[3])

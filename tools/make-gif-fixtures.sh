#!/usr/bin/env bash
# Regenerates the GIF test fixtures in tests/fixtures/gif/. The outputs are committed, so the
# tests never run this; run it again only when the fixture set changes, and commit the result.
#
# Most files come from ImageMagick 6 (`convert`). Files no encoder writes on purpose (a code
# table that fills up without a clear code, cut or padded files, frames placed past the logical
# screen) are made by the Python part below, as byte patches of the ImageMagick files or with
# a small LZW encoder of its own.
#
# Besides the GIFs, every file listed in COALESCE gets NAME.coalesced.rgba: ImageMagick's
# `-coalesce` result, all frames as raw 8-bit RGBA one after the other, which the tests compare
# with our own composition where the two follow the same rules.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/fixtures/gif
mkdir -p "$out"
rm -f "$out"/*.gif "$out"/*.rgba
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

im() { convert "$@"; }

# A common source picture: ImageMagick's built-in rose (70x46), reduced to a few colours.
im rose: -colors 48 "$tmp/rose48.png"

# One global colour table for every frame (+map shares one colormap), a comment and 3 frames.
im -delay 10 "$tmp/rose48.png" \( "$tmp/rose48.png" -flop \) \( "$tmp/rose48.png" -flip \) \
  -comment "fixture comment" +map -loop 0 "$out/global-palette.gif"

# Each frame with its own colours: ImageMagick writes a local table for frames 1 and 2.
im -delay 7 -size 32x24 gradient:red-yellow \( -size 32x24 gradient:blue-cyan \) \
  \( -size 32x24 pattern:checkerboard -fill green -opaque black \) -loop 0 "$out/local-palettes.gif"

# Interlaced rows; 46 rows reach every pass, and the 5-row frame tests the short-pass jumps.
im -delay 5 rose: -colors 200 \( rose: -colors 64 -rotate 180 \) -interlace GIF -loop 0 \
  "$out/interlaced.gif"
im -size 9x5 gradient:black-white -colors 5 -interlace GIF "$out/interlaced-5-rows.gif"

# Transparent areas in every frame.
im -delay 20 -dispose none -size 40x30 xc:none -fill red -draw 'circle 20,15 20,5' \
  \( -size 40x30 xc:none -fill blue -draw 'rectangle 5,5 25,20' \) \
  \( -size 40x30 xc:none -fill lime -draw 'rectangle 22,3 37,27' \) -loop 0 \
  "$out/transparency.gif"

# Every disposal method on partial frames over an opaque full-size first frame. Frames 1 and 2
# use transparency so that their disposal is visible; each file sets one method for all frames,
# except that the first frame of disposal-3 keeps itself (restoring what was there before the
# first frame is a case where ImageMagick and we part ways; the unit tests cover it).
for d in 0:Undefined:Undefined 1:None:None 2:Background:Background 3:None:Previous; do
  n=${d%%:*} rest=${d#*:} first=${rest%%:*} name=${rest#*:}
  im -delay 10 -dispose "$first" -size 48x32 gradient:white-gray -dispose "$name" \
    \( -size 20x16 xc:none -fill red -draw 'rectangle 2,2 17,13' -repage +4+4 \) \
    \( -size 16x16 xc:none -fill blue -draw 'circle 8,8 8,2' -repage +20+10 \) \
    \( -size 12x10 xc:orange -repage +30+2 \) -loop 0 "$out/disposal-$n.gif"
done

# Frames smaller than the screen, opaque, placed inside it; no disposal given.
im -delay 20 -size 60x40 xc:white \( -size 20x20 xc:red -repage +5+5 \) \
  \( -size 20x10 xc:blue -repage +30+20 \) -loop 0 "$out/partial-frames.gif"

# Loop counts as stored in the file (ImageMagick stores its -loop value minus one).
im -delay 10 -size 8x8 xc:red xc:blue -loop 0 "$out/loop-0.gif"
im -delay 10 -size 8x8 xc:red xc:blue -loop 2 "$out/loop-1.gif"
im -delay 10 -size 8x8 xc:red xc:blue -loop 6 "$out/loop-5.gif"

# Odd sizes.
im -size 13x7 gradient:red-blue -colors 13 "$out/odd-width.gif"
im -size 1x1 xc:purple "$out/one-pixel.gif"

# Minimum code sizes 2 (four colours) and 8 (a full 256-entry palette, with table resets).
im -size 16x16 xc:red xc:blue xc:lime xc:yellow +append -colors 4 "$out/code-size-2.gif"
im -size 256x96 gradient:red-blue \( -size 256x96 gradient:yellow-black -rotate 90 -resize 256x96! \) \
  -compose difference -composite -colors 256 "$out/code-size-8.gif"

python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]

def read(name):
    with open(f"{out}/{name}", "rb") as f:
        return bytearray(f.read())

def write(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(bytes(data))

def image_descriptors(data):
    """Offsets of the 0x2C separators, found by walking the block structure."""
    pos = 13
    if data[10] & 0x80:
        pos += 3 << ((data[10] & 7) + 1)
    found = []
    while pos < len(data) and data[pos] != 0x3B:
        if data[pos] == 0x21:
            pos += 2
        elif data[pos] == 0x2C:
            found.append(pos)
            packed = data[pos + 9]
            pos += 10
            if packed & 0x80:
                pos += 3 << ((packed & 7) + 1)
            pos += 1  # minimum code size
        else:
            raise ValueError(f"unexpected block 0x{data[pos]:02x}")
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    return found

def sub_blocks(payload):
    blocks = bytearray()
    for i in range(0, len(payload), 255):
        chunk = payload[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return blocks + b"\0"

def lzw_encode(pixels, min_code_size, clear_when_full):
    """GIF LZW. Without clear_when_full the table fills up and the rest of the stream keeps
    using 12-bit codes with no new entries (a 'deferred clear' that never comes)."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    bits, nbits = 0, 0
    payload = bytearray()
    def put(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            payload.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    def fresh():
        return {}, min_code_size + 1, end + 1
    table, width, next_code = fresh()
    put(clear, width)
    prefix = None
    for p in pixels:
        if prefix is None:
            prefix = p
            continue
        if (prefix, p) in table:
            prefix = table[(prefix, p)]
            continue
        put(prefix, width)
        if next_code < 4096:
            table[(prefix, p)] = next_code
            if next_code == (1 << width) and width < 12:
                width += 1
            next_code += 1
            if next_code == 4096 and clear_when_full:
                put(clear, width)
                table, width, next_code = fresh()
        prefix = p
    put(prefix, width)
    put(end, width)
    if nbits:
        payload.append(bits & 0xFF)
    return bytes([min_code_size]) + sub_blocks(payload)

def gif_file(width, height, palette, pixels, data):
    n = max(1, (len(palette) - 1).bit_length()) - 1
    table = bytearray()
    for rgb in palette:
        table += bytes(rgb)
    table += bytes(3 * ((2 << n) - len(palette)))
    screen = struct.pack("<HHBBB", width, height, 0x80 | n, 0, 0)
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    return b"GIF89a" + screen + table + image + data + b"\x3B"

# A table that fills to 4096 codes and is never cleared: noise first (every code adds an
# entry), then long runs that the full table still encodes.
w, h = 96, 80
state = 12345
pixels = []
for i in range(w * h):
    if i < w * 48:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        pixels.append((state >> 16) & 0xFF)
    else:
        pixels.append((i // 7) % 40)
palette = [((i * 37) & 255, (i * 91) & 255, (i * 13) & 255) for i in range(256)]
write("full-table-no-clear.gif", gif_file(w, h, palette, pixels,
                                          lzw_encode(pixels, 8, clear_when_full=False)))

# Frame 2 of partial-frames.gif moved to left 45: it reaches 5 pixels past the 60-pixel screen.
data = read("partial-frames.gif")
third = image_descriptors(data)[2]
struct.pack_into("<H", data, third + 1, 45)
write("past-screen.gif", data)

# Stored sizes beyond the logical screen, with the pixel counts unchanged so the data still
# fits: frame 0 (60x40) relabelled 80x30 is wider than the 60-pixel screen, frame 2 (20x10)
# relabelled 4x50 is taller than the 40-pixel screen. Readers that take the screen size there
# get the first pixels of the same streams, laid out at the corrected width.
data = read("partial-frames.gif")
first, _, third = image_descriptors(data)
struct.pack_into("<HH", data, first + 5, 80, 30)
struct.pack_into("<HH", data, third + 5, 4, 50)
write("oversized-frames.gif", data)

# Cut inside the last frame's data: the earlier frames survive, the last one is dropped.
data = read("global-palette.gif")
last = image_descriptors(data)[-1]
write("truncated.gif", data[:last + 10 + 1 + 40])

# Bytes after the trailer are never read.
data = read("local-palettes.gif")
write("trailing-garbage.gif", data + b"garbage after the trailer\x2C\x21\xFF" * 3)
PY

# ImageMagick's composition of the files where its disposal rules and ours agree (see the
# tests): all frames as raw RGBA.
COALESCE="global-palette local-palettes interlaced transparency disposal-0 disposal-1 disposal-3
  loop-5 odd-width code-size-8 full-table-no-clear"
for name in $COALESCE; do
  im "$out/$name.gif" -coalesce -depth 8 "rgba:$out/$name.coalesced.rgba"
done
ls -l "$out"

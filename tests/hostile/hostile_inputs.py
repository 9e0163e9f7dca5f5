"""Small files that ask for large work: GIF and PNG headers declaring huge canvases or many
frames, deflate bombs and long disposal chains. Each is made here in moments, so no large file
lives in the repository. Run directly to write them all into a folder:
    python3 hostile_inputs.py OUTDIR
"""
import struct
import sys
import zlib
from pathlib import Path


# --- GIF -------------------------------------------------------------------------------------

def lzw_encode(pixels, min_code_size=8):
    """GIF LZW codes for pixels (a bytes object), packed least significant bit first into
    sub-blocks, with a clear code whenever the table fills."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    acc = 0
    bits = 0

    def put(code, size):
        nonlocal acc, bits
        acc |= code << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    put(clear, size)
    prefix = b""
    for value in pixels:
        extended = prefix + bytes([value])
        if extended in table:
            prefix = extended
            continue
        put(table[prefix], size)
        if next_code < 4096:
            table[extended] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            put(clear, size)
            table, next_code, size = reset()
        prefix = bytes([value])
    if prefix:
        put(table[prefix], size)
    put(end, size)
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for start in range(0, len(out), 255):
        chunk = out[start:start + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")


def gif_header(width, height, loop=True):
    palette = b"".join(bytes([i, 255 - i, (i * 7) & 0xFF]) for i in range(256))
    head = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + palette
    if loop:
        head += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    return head


def gif_frame(left, top, width, height, data, disposal=1, delay=4, transparent=None):
    flags = (disposal << 2) | (1 if transparent is not None else 0)
    control = b"\x21\xF9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\0"
    return control + b"\x2C" + struct.pack("<HHHHB", left, top, width, height, 0) + data


def gif_huge_screen():
    """A 16384 x 16384 screen (268,435,456 pixels, at the default limit) for one 1x1 frame."""
    return gif_header(16384, 16384) + gif_frame(0, 0, 1, 1, lzw_encode(b"\x05")) + b";"


def gif_tall_screen():
    """A 1056 x 59395 screen with a few tiny frames: a sheet of them is over 100 million pixels."""
    frames = b"".join(gif_frame(i, i, 1, 1, lzw_encode(bytes([i]))) for i in range(3))
    return gif_header(1056, 59395) + frames + b";"


def gif_zero_height():
    """A 512 x 0 screen and a frame of no size: a clear refusal, not an internal error."""
    return gif_header(512, 0) + gif_frame(0, 0, 0, 0, lzw_encode(b"")) + b";"


def gif_many_screen_frames():
    """3000 frames of 1x1 on a 2048 x 2048 screen, each to be composed and placed whole."""
    frame = gif_frame(0, 0, 1, 1, lzw_encode(b"\x07"))
    return gif_header(2048, 2048) + frame * 3000 + b";"


def gif_many_full_frames():
    """2000 frames that each cover the whole 128 x 128 screen in one colour: every pixel is
    really encoded (LZW packs a run densely), so the work is legitimate but must stream."""
    side = 128
    frames = b"".join(gif_frame(0, 0, side, side, lzw_encode(bytes([colour]) * (side * side)))
                      for colour in range(4))
    return gif_header(side, side) + frames * 500 + b";"


def gif_alternating_restore():
    """4000 frames of 64 x 64, alternating "keep" and "restore previous" disposal, each drawing
    one pixel: composing must not start again from the beginning at every frame."""
    body = bytearray()
    for i in range(4000):
        x, y = i % 64, (i // 64) % 64
        body += gif_frame(x, y, 1, 1, lzw_encode(bytes([i & 0xFF])), disposal=1 if i % 2 == 0 else 3)
    return gif_header(64, 64) + bytes(body) + b";"


# --- PNG -------------------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_header(width, height, bit_depth=8, colour_type=6):
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth,
                                                                  colour_type, 0, 0, 0))


def zeros_deflated(length):
    """zlib data inflating to length zero bytes."""
    return zlib.compress(bytes(length), 9)


def zeros_bomb(segments, segment=1 << 24):
    """zlib data inflating to segments x 16 MiB of zero bytes, made from one compressed segment:
    after a full flush the compressor starts afresh, so every later segment has the same bytes."""
    packer = zlib.compressobj(9)
    packer.compress(bytes(segment))
    packer.flush(zlib.Z_FULL_FLUSH)
    repeated = packer.compress(bytes(segment)) + packer.flush(zlib.Z_FULL_FLUSH)
    length = segments * segment
    # Adler-32 of zero bytes: the first sum stays 1, the second counts them.
    adler = ((length % 65521) << 16) | 1
    return b"\x78\xda" + repeated * segments + b"\x03\x00" + struct.pack(">I", adler)


def png_zlib_bomb():
    """A 1 x 1 PNG whose image data inflates to 4 GiB: only the first row (five bytes) is wanted."""
    return png_header(1, 1) + png_chunk(b"IDAT", zeros_bomb(256)) + png_chunk(b"IEND", b"")


def fctl(sequence, width, height, delay=4):
    return png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, width, height, 0, 0, delay, 100, 0, 0))


def apng_frames(side, count, rows, last_rows=None, height=None):
    """An APNG of count side x side (or side x height) RGBA frames, each with the zlib data rows
    (the last one with last_rows when given)."""
    height = height or side
    out = bytearray(png_header(side, height) + png_chunk(b"acTL", struct.pack(">II", count, 0)))
    sequence = 0
    for i in range(count):
        data = last_rows if last_rows is not None and i == count - 1 else rows
        out += fctl(sequence, side, height)
        sequence += 1
        if i == 0:
            out += png_chunk(b"IDAT", data)
        else:
            out += png_chunk(b"fdAT", struct.pack(">I", sequence) + data)
            sequence += 1
    return bytes(out + png_chunk(b"IEND", b""))


def apng_frame_bomb():
    """Two 1 x 1 frames, the second one's data inflating to 4 GiB."""
    return apng_frames(1, 2, zeros_deflated(5), zeros_bomb(256))


def apng_full_frames():
    """2000 full-canvas 128 x 128 RGBA frames: 33 million pixels really encoded in a few hundred
    kilobytes. Holding every frame would take 128 MB; a stream holds one."""
    side = 128
    return apng_frames(side, 2000, zeros_deflated((1 + side * 4) * side))


def apng_sheet_too_large():
    """300 full-canvas 1000 x 1000 frames: a sheet of 300 million pixels, above the default limit,
    which must be refused before 1.2 GB of frames are inflated."""
    side = 1000
    return apng_frames(side, 300, zeros_deflated((1 + side * 4) * side))


def apng_thin_frames():
    """Three frames 6 pixels wide and half a million high: few pixels, but a million and a half
    rows to filter and write, each at a cost of its own."""
    return apng_frames(6, 3, zeros_deflated(1 + 6 * 4), height=524291)


def apng_declared_frames():
    """2000 frames of 2000 x 2000 declared (8 billion pixels) with a row of data each."""
    side = 2000
    return apng_frames(side, 2000, zeros_deflated(1 + side * 4))


MAKERS = {
    "huge-screen.gif": gif_huge_screen,
    "tall-screen.gif": gif_tall_screen,
    "many-screen-frames.gif": gif_many_screen_frames,
    "zero-height.gif": gif_zero_height,
    "many-full-frames.gif": gif_many_full_frames,
    "alternating-restore.gif": gif_alternating_restore,
    "zlib-bomb.png": png_zlib_bomb,
    "frame-bomb.apng": apng_frame_bomb,
    "full-frames.apng": apng_full_frames,
    "sheet-too-large.apng": apng_sheet_too_large,
    "declared-frames.apng": apng_declared_frames,
    "thin-frames.apng": apng_thin_frames,
}


def write_all(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in MAKERS.items():
        (folder / name).write_bytes(make())


if __name__ == "__main__":
    write_all(sys.argv[1])

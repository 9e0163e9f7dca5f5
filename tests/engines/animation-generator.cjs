// Small random GIFs and APNGs for the differential test against Chromium, from a seed: each case
// is drawn from the classes of file that browsers and decoders treat differently (disposals,
// colour tables too short or missing, broken LZW data, odd code sizes, frames cut short or
// outside the canvas, 16-bit samples, APNG chunk structure gone wrong), alone and combined.
// A case names the classes it has, so disagreements can be counted by class.
'use strict';
const zlib = require('zlib');

// mulberry32: a small seeded generator, the same sequence on every machine.
function random(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)), // lo..hi inclusive
    chance: (p) => next() < p,
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

function le16(v) { return [v & 255, (v >> 8) & 255]; }

// ---- GIF ----

// Codes of Pixels under minimum code size Mcs, as (code, width) pairs, the way common encoders
// write them: a clear code first, the width growing as the decoder's table does, an end code.
function lzwCodes(pixels, mcs) {
  const clear = 1 << mcs, end = clear + 1;
  let next = clear + 2, width = mcs + 1;
  const codes = [[clear, width]];
  const table = new Map();
  const emit = (code) => {
    codes.push([code, width]);
    next++;
    if (next - 1 === 1 << width && width < 12) width++;
    if (next >= 4094) { codes.push([clear, width]); table.clear(); next = clear + 2; width = mcs + 1; return true; }
    return false;
  };
  let prefix = -1;
  for (const p of pixels) {
    if (prefix < 0) { prefix = p; continue; }
    const key = prefix * 4096 + p;
    if (table.has(key)) { prefix = table.get(key); continue; }
    const entry = next;
    if (!emit(prefix)) table.set(key, entry);
    prefix = p;
  }
  if (prefix >= 0) emit(prefix);
  codes.push([end, width]);
  return codes;
}

function packCodes(mcs, codes) {
  const bytes = [];
  let bits = 0, count = 0;
  for (const [code, width] of codes) {
    bits |= code << count;
    count += width;
    while (count >= 8) { bytes.push(bits & 255); bits >>>= 8; count -= 8; }
  }
  if (count > 0) bytes.push(bits & 255);
  const out = [mcs];
  for (let i = 0; i < bytes.length; i += 255) {
    const block = bytes.slice(i, i + 255);
    out.push(block.length, ...block);
  }
  out.push(0);
  return out;
}

function colorTable(r, entries) {
  const table = [];
  for (let i = 0; i < entries; i++) table.push(r.int(0, 255), r.int(0, 255), r.int(0, 255));
  return table;
}

// The classes a GIF case can have; a case takes a few at random, often none.
const gifClasses = ['disposal-4-7', 'missing-colours', 'no-colour-table', 'invalid-code', 'code-size-1',
  'code-size-9-11', 'code-size-12', 'no-decodable-frame', 'stray-bytes', 'opaque-cut-short', 'interlaced-cut-short',
  'cut-short', 'outside-canvas', 'zero-size-frame', 'first-frame-larger'];

function makeGif(r, classes) {
  const has = (c) => classes.includes(c);
  const sw = r.int(1, 10), sh = r.int(1, 10);
  const globalBits = r.int(1, 3);
  const global = has('no-colour-table') ? null : r.chance(0.8) ? colorTable(r, 1 << globalBits) : null;
  const bytes = [...Buffer.from('GIF89a'), ...le16(sw), ...le16(sh)];
  bytes.push(global ? 0x80 | (globalBits - 1) : r.int(0, 2), r.int(0, 3), 0);
  if (global) bytes.push(...global);
  if (has('stray-bytes')) bytes.push(...Array.from({ length: r.int(1, 3) }, () => r.pick([0, 7, 0x42, 0x99])));
  if (r.chance(0.3)) bytes.push(0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0'), 3, 1, ...le16(r.int(0, 3)), 0);
  const frameCount = r.int(1, 4);
  const special = r.int(0, frameCount - 1); // the frame that carries the case's data classes
  for (let f = 0; f < frameCount; f++) {
    const mine = f === special;
    const outside = has('outside-canvas') && r.chance(0.5);
    let w = r.int(1, sw + 1), h = r.int(1, sh + 1);
    let x = r.int(0, Math.max(0, sw - 1)), y = r.int(0, Math.max(0, sh - 1));
    if (f === 0 && has('first-frame-larger')) { w = sw + r.int(1, 3); h = sh + r.int(0, 3); x = 0; y = 0; }
    if (outside) { if (r.chance(0.5)) x = sw + r.int(0, 3); else y = sh + r.int(0, 3); }
    const fullOpaque = mine && has('opaque-cut-short');
    if (fullOpaque) { x = 0; y = 0; w = sw; h = sh; }
    if (has('zero-size-frame') && (mine || has('no-decodable-frame')) && !fullOpaque) { if (r.chance(0.5)) w = 0; else h = 0; }
    let disposal = r.int(0, 3);
    if (has('disposal-4-7') && r.chance(0.6)) disposal = r.int(4, 7);
    const localBits = r.int(1, 3);
    const local = r.chance(0.3) || (!global && !has('no-colour-table') && r.chance(0.7)) ? colorTable(r, 1 << localBits) : null;
    const tableSize = local ? 1 << localBits : global ? 1 << globalBits : 0;
    const transparent = !fullOpaque && r.chance(0.5);
    const transIndex = r.int(0, Math.max(1, tableSize) - 1);
    if (r.chance(0.9) || disposal !== 0 || transparent)
      bytes.push(0x21, 0xf9, 4, (disposal << 2) | (transparent ? 1 : 0), ...le16(r.int(1, 20)), transIndex, 0);
    const interlaced = (mine && has('interlaced-cut-short')) || r.chance(0.15);
    bytes.push(0x2c, ...le16(x), ...le16(y), ...le16(w), ...le16(h));
    bytes.push((local ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0));
    if (local) bytes.push(...local);
    // Pixel indexes: inside the table, or past it for the missing-colours class.
    let mcs = Math.max(2, tableSize ? Math.ceil(Math.log2(tableSize)) : 2);
    if (mine && has('code-size-1')) mcs = 1;
    if (mine && has('code-size-9-11')) mcs = r.int(9, 11);
    const maxIndex = Math.min((1 << mcs) - 1, 255);
    const limit = mine && (has('missing-colours') || has('no-colour-table')) ? maxIndex : Math.max(0, Math.min(tableSize, 1 << mcs) - 1);
    const count = w * h;
    const pixels = Array.from({ length: count }, () => (r.chance(0.6) ? r.int(0, Math.min(limit, 1)) : r.int(0, limit)));
    if (has('no-decodable-frame') || (mine && has('code-size-12'))) {
      // No pixel at all: an unreadable code size, or no data sub-blocks.
      bytes.push(...(r.chance(0.5) ? [12, 2, 0x55, 0x55, 0] : [mcs, 0]));
      continue;
    }
    if (count === 0) { bytes.push(mcs, 0); continue; }
    let codes = lzwCodes(pixels, mcs);
    if (mine && has('invalid-code')) {
      // A code past the table where the width leaves room for one.
      const at = r.int(1, codes.length - 1);
      const [, width] = codes[at];
      let decoderNext = (1 << mcs) + 2;
      for (let i = 1; i < at; i++) decoderNext = codes[i][0] === 1 << mcs ? (1 << mcs) + 2 : Math.min(4096, decoderNext + (codes[i - 1][0] === 1 << mcs ? 0 : 1));
      const lo = decoderNext + 1, hi = (1 << width) - 1;
      if (lo <= hi) codes.splice(at, 0, [r.int(lo, hi), width]);
    }
    if (mine && (has('cut-short') || has('opaque-cut-short') || has('interlaced-cut-short'))) {
      const keep = r.int(1, Math.max(1, codes.length - 2));
      codes = codes.slice(0, keep);
      if (r.chance(0.4)) codes.push([(1 << mcs) + 1, codes[codes.length - 1][1]]); // an early end code
    }
    bytes.push(...packCodes(mcs, codes));
  }
  bytes.push(0x3b);
  return Buffer.from(bytes);
}

// ---- PNG / APNG ----

const crcTable = (() => {
  const t = new Int32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c;
  }
  return t;
})();
function crc32(buf) {
  let c = -1;
  for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function be32(v) { return [(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255]; }
function chunk(type, data, badCrc = false) {
  const body = Buffer.from([...Buffer.from(type), ...data]);
  const crc = crc32(body) ^ (badCrc ? 0x10 : 0);
  return Buffer.from([...be32(data.length), ...body, ...be32(crc >>> 0)]);
}

const pngClasses = ['16-bit', 'actl-count-differs', 'actl-zero', 'actl-huge', 'palette-past-plte', 'sequence-duplicate',
  'sequence-reversed', 'fdat-before-idat', 'fctl-outside-canvas', 'bad-crc', 'truncated-data', 'hidden-default-image'];

// Samples per pixel of each colour type.
const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function pngPixels(r, w, h, colorType, depth, paletteSize, pastPalette) {
  const rows = [];
  const bytesPerSample = depth / 8;
  for (let y = 0; y < h; y++) {
    const row = [0];
    for (let x = 0; x < w; x++) {
      if (colorType === 3) { row.push(pastPalette && r.chance(0.3) ? r.int(paletteSize, 255) : r.int(0, paletteSize - 1)); continue; }
      for (let c = 0; c < channels[colorType]; c++) {
        const isAlpha = (colorType === 6 && c === 3) || (colorType === 4 && c === 1);
        const v = isAlpha ? r.pick([0, 255 * (bytesPerSample === 2 ? 257 : 1), r.int(0, bytesPerSample === 2 ? 65535 : 255)])
                          : r.int(0, bytesPerSample === 2 ? 65535 : 255);
        if (bytesPerSample === 2) row.push((v >> 8) & 255, v & 255); else row.push(v);
      }
    }
    rows.push(...row);
  }
  return zlib.deflateSync(Buffer.from(rows));
}

function makePng(r, classes) {
  const has = (c) => classes.includes(c);
  const cw = r.int(1, 10), ch = r.int(1, 10);
  const colorType = r.pick([6, 6, 2, 3, 0, 4]);
  const depth = colorType !== 3 && has('16-bit') ? 16 : 8;
  const paletteSize = r.int(1, 16);
  const out = [Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])];
  out.push(chunk('IHDR', [...be32(cw), ...be32(ch), depth, colorType, 0, 0, 0]));
  const frameCount = r.int(1, 4);
  const hidden = has('hidden-default-image');
  let announced = frameCount;
  if (has('actl-count-differs')) announced = r.chance(0.5) ? frameCount + r.int(1, 2) : Math.max(1, frameCount - 1);
  if (has('actl-zero')) announced = 0;
  if (has('actl-huge')) announced = 0x7fffffff;
  out.push(chunk('acTL', [...be32(announced), ...be32(r.int(0, 2))]));
  if (colorType === 3) {
    out.push(chunk('PLTE', Array.from({ length: paletteSize * 3 }, () => r.int(0, 255))));
    if (r.chance(0.5)) out.push(chunk('tRNS', Array.from({ length: r.int(1, paletteSize) }, () => r.pick([0, 255, r.int(0, 255)]))));
  }
  let seq = 0;
  const sequence = [];
  const frames = [];
  for (let f = 0; f < frameCount; f++) {
    let w = f === 0 ? cw : r.int(1, cw), h = f === 0 ? ch : r.int(1, ch);
    let x = f === 0 ? 0 : r.int(0, cw - w), y = f === 0 ? 0 : r.int(0, ch - h);
    if (f > 0 && has('fctl-outside-canvas') && r.chance(0.6)) { x = r.int(0, cw); w = cw - x + r.int(1, 3); }
    const fctl = [w, h, x, y, r.int(1, 10), r.pick([0, 10, 100]), r.int(0, 2), r.int(0, 1)];
    const data = pngPixels(r, w, h, colorType, depth, paletteSize, has('palette-past-plte'));
    frames.push({ fctl, data });
  }
  // The default image: the first frame, or a still of its own before the frames.
  const pieces = [];
  if (hidden) pieces.push({ type: 'IDAT', data: pngPixels(r, cw, ch, colorType, depth, paletteSize, false) });
  frames.forEach((frame, f) => {
    const v = frame.fctl;
    const control = { type: 'fcTL', seq: true, data: [...be32(v[0]), ...be32(v[1]), ...be32(v[2]), ...be32(v[3]), 0, v[4], 0, v[5], v[6], v[7]] };
    pieces.push(control);
    if (f === 0 && !hidden) pieces.push({ type: 'IDAT', data: frame.data });
    else pieces.push({ type: 'fdAT', seq: true, data: frame.data });
  });
  if (has('fdat-before-idat')) {
    const at = pieces.findIndex((p) => p.type === 'IDAT');
    pieces.splice(at, 0, { type: 'fdAT', seq: true, data: frames[frames.length - 1].data });
  }
  for (const piece of pieces) if (piece.seq) sequence.push(seq++);
  if (has('sequence-duplicate') && sequence.length > 1) { const i = r.int(1, sequence.length - 1); sequence[i] = sequence[i - 1]; }
  if (has('sequence-reversed') && sequence.length > 1) { const i = r.int(1, sequence.length - 1); [sequence[i - 1], sequence[i]] = [sequence[i], sequence[i - 1]]; }
  const badAt = has('bad-crc') ? r.int(0, pieces.length - 1) : -1;
  let s = 0;
  pieces.forEach((piece, i) => {
    const data = piece.seq ? [...be32(sequence[s++]), ...piece.data] : [...piece.data];
    out.push(chunk(piece.type, data, i === badAt));
  });
  out.push(chunk('IEND', []));
  let file = Buffer.concat(out);
  if (has('truncated-data')) file = file.subarray(0, r.int(Math.floor(file.length / 2), file.length - 13));
  return file;
}

// Case Index of the run with Seed: a GIF or an APNG with up to three classes (a third of them
// with none), the classes drawn uniformly.
function makeCase(seed, index) {
  const r = random((seed * 7919 + index * 104729) >>> 0);
  const gif = index % 2 === 0;
  const pool = gif ? gifClasses : pngClasses;
  const classes = [];
  const wanted = r.pick([0, 1, 1, 1, 2, 2, 3]);
  while (classes.length < wanted) {
    const c = r.pick(pool);
    if (!classes.includes(c)) classes.push(c);
  }
  const bytes = gif ? makeGif(r, classes) : makePng(r, classes);
  return { name: `case-${seed}-${index}.${gif ? 'gif' : 'png'}`, kind: gif ? 'gif' : 'png', classes, bytes };
}

module.exports = { makeCase, gifClasses, pngClasses, random };

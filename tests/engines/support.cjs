// What every engine test shares: the test animation, the sheets tessary makes of it in each
// layout, the composed frames to compare with, PNG reading, and a failure list that ends the
// process with the right exit code.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { PNG } = require('pngjs');

const tessary = process.env.TESSARY;
if (!tessary) throw new Error('TESSARY must name the tessary program');

// Six frames of 24 x 20 on a transparent screen: a small box that moves, each frame with its own
// delay, the last one a copy of the first (for --merge-duplicates). Every box keeps inside
// x 2-19, y 3-16, so --trim has a shared border to cut and a packed sheet small pieces to pack.
const boxes = [
  ['red', '2,3 9,8', 10], ['lime', '12,3 19,8', 20], ['blue', '12,11 19,16', 5],
  ['yellow', '2,11 9,16', 30], ['magenta', '7,7 14,12', 15], ['red', '2,3 9,8', 40],
];
const title = 'beat';

// The layouts the engines are tried on; "multi" splits the frames over three sheets (two cells
// of 24 x 20 fit in 40 pixels), "packed-multi" the trimmed pieces over several.
const layouts = {
  grid: [],
  trim: ['--trim'],
  packed: ['--sheet-type', 'packed'],
  merge: ['--merge-duplicates'],
  multi: ['--max-size', '40'],
  'packed-multi': ['--sheet-type', 'packed', '--merge-duplicates', '--max-size', '16'],
};

// What the engine formats are tried on: each layout playing every frame, and frames of other
// names and in another order. Frames: the animation's frames as they play; Pages: the fewest
// sheets the run must make.
const everyFrame = boxes.map((_, i) => i);
const runs = [
  ...Object.entries(layouts).map(([name, args]) => ({ name, args, frames: everyFrame, pages: name === 'multi' ? 3 : 1 })),
  { name: 'named', args: ['--max-size', '40', '--filename-format', '{title}_{frame000}.{extension}'], frames: everyFrame, pages: 3 },
  // A frame named twice plays twice.
  { name: 'reordered', args: ['--frames', '4,0-2,4', '--sheet-type', 'packed'], frames: [4, 0, 1, 2, 4], pages: 1 },
];

function makeAnimation(folder, name = title, frames = boxes, size = '24x20', loop = 0) {
  const gif = path.join(folder, name + '.gif');
  const args = ['-dispose', 'Background'];
  for (const [colour, rect, delay] of frames)
    args.push('-delay', String(delay), '(', '-size', size, 'xc:none', '-fill', colour, '-draw', 'rectangle ' + rect, ')');
  execFileSync('convert', [...args, '-loop', String(loop), gif]);
  return gif;
}

// An atlas of three animations of different sizes and loop counts: the test animation, "hop"
// (whose second frame is the test animation's first red box, stored once with
// --merge-duplicates) and "spin"; packed within 20 pixels, so over several sheets. Each
// animation: its name, composed frames, delays and plays (0: endless). Options: MaxSize (0: one
// sheet), and Variant, which names the atlas's folder when a format is made more than once.
const atlasAnimations = [
  { name: 'hop', boxes: [['cyan', '1,1 6,4', 7], ['red', '2,3 9,8', 12], ['cyan', '5,5 10,9', 9]], size: '16x12', loop: 3 },
  { name: 'spin', boxes: [['orange', '3,3 12,6', 25], ['purple', '3,10 12,13', 25], ['orange', '9,2 12,14', 50], ['navy', '0,0 19,15', 10]], size: '20x16', loop: 1 },
];
// The atlases the engines load, each over several sheets: packed within 20 pixels, and a grid
// within 60 (two columns and three rows of cells of the largest input, 24 x 20, a sheet; a block
// of rows for each animation).
const atlasLayouts = [['packed', [], 20], ['grid', ['--sheet-type', 'grid'], 60]];
function makeAtlas(setup, format, extraArgs = [], { maxSize = 20, variant = format } = {}) {
  const out = path.join(setup.folder, 'atlas-' + variant);
  fs.mkdirSync(out);
  const animations = [{ name: title, gif: setup.gif, frames: setup.frames, delays: delaysMs, plays: 0 }];
  for (const a of atlasAnimations) {
    const gif = makeAnimation(setup.folder, a.name, a.boxes, a.size, a.loop);
    const frameFolder = path.join(setup.folder, 'frames-' + a.name);
    if (!fs.existsSync(frameFolder)) execFileSync(tessary, ['frames', gif, '-o', frameFolder, '-q']);
    const frames = a.boxes.map((_, i) => readPng(path.join(frameFolder, `${a.name}_00${i}.png`)));
    // ImageMagick writes a loop count of 1 as "play once" (no repeat).
    animations.push({ name: a.name, gif, frames, delays: a.boxes.map(([, , d]) => d * 10), plays: a.loop });
  }
  execFileSync(tessary, ['atlas', ...animations.map((a) => a.gif), '-o', path.join(out, 'hero.png'), '-q', '--data-format', format,
    '--merge-duplicates', ...(maxSize ? ['--max-size', String(maxSize)] : []), ...extraArgs]);
  const sheets = fs.readdirSync(out).filter((name) => name.endsWith('.png')).sort();
  return { folder: out, data: path.join(out, 'hero.json'), sheets, animations, title: 'hero' };
}

// A scratch folder with the animation and its composed frames (as tessary frames writes them).
function prepare() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-engines-'));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  const gif = makeAnimation(folder);
  execFileSync(tessary, ['frames', gif, '-o', path.join(folder, 'frames'), '-q']);
  const frames = boxes.map((_, i) => readPng(path.join(folder, 'frames', `${title}_00${i}.png`)));
  return { folder, gif, frames };
}

// Runs tessary sheet on the animation in a layout, into a folder of its own (named after the
// layout and Variant); returns where the data went.
function makeSheet(setup, layout, dataArgs, extension, variant = extension) {
  const out = path.join(setup.folder, layout + '-' + variant);
  fs.mkdirSync(out);
  execFileSync(tessary, ['sheet', setup.gif, '-o', path.join(out, title + '.png'), '-q', ...layouts[layout], ...dataArgs]);
  return path.join(out, title + '.' + extension);
}

// Runs tessary sheet with the options of Run and the data format, into a folder of its own;
// returns where the data went and the sheets written.
function makeRun(setup, run, format) {
  const out = path.join(setup.folder, run.name + '-' + format);
  fs.mkdirSync(out);
  execFileSync(tessary, ['sheet', setup.gif, '-o', path.join(out, title + '.png'), '-q', '--data-format', format, ...run.args]);
  const sheets = fs.readdirSync(out).filter((name) => name.endsWith('.png')).sort();
  return { folder: out, data: path.join(out, title + '.json'), sheets };
}

function readPng(file) {
  return PNG.sync.read(fs.readFileSync(file));
}

// The whole frame put back together from a piece of a sheet: Rect on the sheet, drawn at Offset
// in a transparent frame of Size.
function frameFromSheet(sheet, rect, offset, size) {
  const out = { width: size.w, height: size.h, data: Buffer.alloc(size.w * size.h * 4) };
  for (let y = 0; y < rect.h; y++)
    for (let x = 0; x < rect.w; x++) {
      const from = ((rect.y + y) * sheet.width + rect.x + x) * 4;
      const to = ((offset.y + y) * size.w + offset.x + x) * 4;
      sheet.data.copy(out.data, to, from, from + 4);
    }
  return out;
}

// Pixels that differ by more than Tolerance in a channel; fully transparent pixels are equal
// whatever colour they carry.
function differentPixels(a, b, tolerance = 0) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i + 3] === 0 && b.data[i + 3] === 0) continue;
    for (let c = 0; c < 4; c++)
      if (Math.abs(a.data[i + c] - b.data[i + c]) > tolerance) { count++; break; }
  }
  return count;
}

// When each frame starts and a moment in its middle, from the delays in milliseconds.
function timeline(durations) {
  let start = 0;
  return durations.map((duration) => {
    const entry = { start, middle: start + duration / 2, duration };
    start += duration;
    return entry;
  });
}

const delaysMs = boxes.map(([, , delay]) => delay * 10);

const failures = [];
let checks = 0;
function check(condition, message) {
  checks++;
  if (!condition) failures.push(message);
  return condition;
}
function finish(name) {
  for (const failure of failures) console.error('FAIL ' + failure);
  console.log(failures.length ? `${name}: ${failures.length} failures` : `${name}: all ${checks} checks passed`);
  process.exit(failures.length ? 1 : 0);
}

// The data's frames as a list in playing order, whichever JSON shape holds them.
function frameList(data) {
  return Array.isArray(data.frames) ? data.frames : Object.entries(data.frames).map(([filename, f]) => ({ filename, ...f }));
}

module.exports = {
  title, layouts, runs, makeRun, makeAtlas, atlasLayouts, delaysMs, prepare, makeSheet, readPng, frameFromSheet, differentPixels, timeline, check, finish,
  frameList, modules: process.env.ENGINE_MODULES || path.join(__dirname, 'node_modules'),
};

// The differential run against Chromium: generated GIFs and APNGs, and existing files, are
// composed by tessary (`tessary frames`) and decoded by Chromium's WebCodecs ImageDecoder (the
// decoders behind <img>) in headless Chromium, offline with a throwaway profile; every frame is compared pixel
// for pixel. A difference is either one of the documented departures (docs/browser-departures.md),
// which must come with a warning from tessary, or a failure.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { makeCase } = require('./animation-generator.cjs');

const modules = process.env.ENGINE_MODULES;
const puppeteer = require(path.join(modules, 'puppeteer-core'));
const { PNG } = require(path.join(modules, 'pngjs'));

// Where tessary knowingly shows something else than Chromium, each for a reason given in
// docs/browser-departures.md. Applies says whether a case's difference is that departure.
const departures = [
  {
    name: 'wide-lzw-code-sizes',
    // Chromium shows nothing of a frame whose minimum code size is 9 to 11 (nor of the frames
    // after it); tessary decodes it and goes on.
    applies: (c, ours) => ours.warnings.some((w) => w.includes('which browsers do not decode')),
  },
  {
    name: 'second-fault',
    // A file with several faults (two broken frames, a damaged APNG with chunks also out of
    // order or cut off): Chromium often gives up at the second one, showing fewer frames or
    // none; tessary shows what its rules make of each fault, warning of each.
    applies: (c, ours, chromium) =>
      ours.warnings.length > 0 && c.classes.length >= 2 && chromium.frames.length < ours.frames.length &&
      chromium.frames.every((f, i) => f.partial || sameFrame(ours.frames[i], f)),
  },
  {
    name: 'webp-cut-short',
    // Chromium shows nothing of a WebP file cut short; tessary shows the frames that arrived
    // whole, as it does for GIF and APNG.
    applies: (c, ours, chromium) => c.name.endsWith('.webp') && chromium.frames.length === 0 && ours.warnings.length > 0,
  },
  {
    name: 'lossy-webp-still-colours',
    // Valid data, so no warning is due: Chromium turns an opaque lossy still from YUV to RGB by a
    // path of its own, up to 6 levels away from libwebp's conversion, which tessary uses and
    // Chromium too for animated and transparent lossy frames.
    silent: true,
    applies: (c, ours, chromium) =>
      c.name.endsWith('.webp') && ours.frames.length === 1 && chromium.frames.length === 1 &&
      sameFrame(ours.frames[0], chromium.frames[0], 6),
  },
];

// Decodes every frame of each file in Chromium: {frames: [{width, height, rgba}], error}.
async function decodeInChromium(page, files) {
  const results = [];
  for (const file of files) {
    const type = { '.gif': 'image/gif', '.webp': 'image/webp' }[path.extname(file)] || 'image/png';
    const b64 = fs.readFileSync(file).toString('base64');
    results.push(await page.evaluate(async (b64, type) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const out = { frames: [] };
      try {
        const decoder = new ImageDecoder({ data: bytes, type, premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
        await decoder.tracks.ready;
        const count = decoder.tracks.selectedTrack.frameCount;
        const keep = (image, partial) => {
          const rgba = new Uint8Array(image.codedWidth * image.codedHeight * 4);
          return image.copyTo(rgba, { format: 'RGBA' }).then(() => {
            out.frames.push({ width: image.codedWidth, height: image.codedHeight, partial, rgba: btoa(String.fromCharCode(...rgba)) });
            image.close();
          });
        };
        // A frame whose data breaks off is shown as far as it goes; one that builds on such a
        // frame cannot be decoded and is not shown, but later frames that do not may be.
        for (let i = 0; i < count; i++) {
          try {
            await keep((await decoder.decode({ frameIndex: i })).image, false);
          } catch (e) {
            out.error = String(e);
            try {
              await keep((await decoder.decode({ frameIndex: i, completeFramesOnly: false })).image, true);
            } catch (e2) {
              out.partialError = String(e2);
            }
          }
        }
        decoder.close();
      } catch (e) {
        out.error = String(e);
      }
      return out;
    }, b64, type));
  }
  for (const r of results) for (const f of r.frames) f.rgba = Buffer.from(f.rgba, 'base64');
  return results;
}

// tessary's frames of File: {frames, warnings, failed, message}.
function composeWithTessary(tessary, file, folder) {
  const out = path.join(folder, path.basename(file) + '.frames');
  const run = spawnSync(tessary, ['frames', file, '-o', out], { encoding: 'utf8' });
  if (run.status !== 0 && run.status !== 1) throw new Error(`tessary frames ${file}: status ${run.status} ${run.signal || ''}\n${run.stderr}`);
  const stderr = run.stderr.trim();
  const warnings = stderr ? stderr.split('\n').filter((l) => /warning/i.test(l)) : [];
  if (run.status !== 0) return { frames: [], warnings, failed: true, message: stderr };
  const names = fs.existsSync(out) ? fs.readdirSync(out).filter((n) => n.endsWith('.png')).sort() : [];
  const frames = names.map((n) => {
    const png = PNG.sync.read(fs.readFileSync(path.join(out, n)));
    return { width: png.width, height: png.height, rgba: png.data };
  });
  fs.rmSync(out, { recursive: true, force: true });
  return { frames, warnings, failed: false, message: stderr };
}

// Chromium keeps decoded frames premultiplied, so a half-transparent pixel comes back from
// ImageDecoder with its colour rounded; what the page shows is the premultiplied colour, so the
// pixels are compared that way (alpha exactly). Pixels with alpha 0 are equal whatever their colour.
function samePixel(a, b, i, tolerance = 0) {
  const alpha = a[i + 3];
  if (Math.abs(alpha - b[i + 3]) > tolerance) return false;
  for (let c = 0; c < 3; c++)
    if (Math.abs(Math.round((a[i + c] * alpha) / 255) - Math.round((b[i + c] * b[i + 3]) / 255)) > tolerance) return false;
  return true;
}

function sameFrame(a, b, tolerance = 0) {
  if (a.width !== b.width || a.height !== b.height) return false;
  for (let p = 0; p < a.width * a.height; p++) if (!samePixel(a.rgba, b.rgba, p * 4, tolerance)) return false;
  return true;
}

// The first difference between the two, or '' when they agree.
function difference(ours, chromium) {
  const chromiumShows = chromium.frames.length > 0;
  if (ours.failed && !chromiumShows) return '';
  if (ours.failed) return `tessary refuses the file (${ours.message}); Chromium shows ${chromium.frames.length} frames`;
  if (!chromiumShows) return `Chromium shows nothing (${chromium.error}); tessary shows ${ours.frames.length} frames`;
  if (ours.frames.length !== chromium.frames.length)
    return `tessary shows ${ours.frames.length} frames, Chromium ${chromium.frames.length}${chromium.error ? ' (' + chromium.error + ')' : ''}`;
  for (let f = 0; f < ours.frames.length; f++) {
    const a = ours.frames[f], b = chromium.frames[f];
    if (a.width !== b.width || a.height !== b.height) return `frame ${f}: ${a.width} x ${a.height} here, ${b.width} x ${b.height} in Chromium`;
    for (let p = 0; p < a.width * a.height; p++) {
      const i = p * 4;
      if (!samePixel(a.rgba, b.rgba, i))
        return `frame ${f} pixel (${p % a.width}, ${Math.floor(p / a.width)}): ${[...a.rgba.subarray(i, i + 4)]} here, ${[...b.rgba.subarray(i, i + 4)]} in Chromium`;
    }
  }
  return '';
}

// Compares Case (with .file) decoded by Chromium as Decoded; reports the verdict.
function judge(c, decoded, tessary, folder, keep, report) {
  const ours = composeWithTessary(tessary, c.file, folder);
  const diff = difference(ours, decoded);
  const departure = diff ? departures.find((d) => d.applies(c, ours, decoded)) : undefined;
  report(c, { agree: !diff, departure: departure && departure.name, difference: diff,
    warned: ours.warnings.length > 0 || Boolean(departure && departure.silent) });
  if (keep && diff) fs.copyFileSync(c.file, path.join(keep, c.name));
}

// Calls Work(page, folder) with a page of a throwaway headless Chromium, offline; returns the
// browser's version.
async function withChromium(chromium, work) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-chromium-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-chromium-profile-'));
  const page0 = path.join(folder, 'decode.html');
  fs.writeFileSync(page0, '<!doctype html><title>decode</title>');
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync',
      '--disable-component-update', '--disable-default-apps', '--force-color-profile=srgb'],
  });
  try {
    const page = await browser.newPage();
    // A file: page is a secure context, where WebCodecs is available.
    await page.goto('file://' + page0);
    await work(page, folder);
    return await browser.version();
  } finally {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Runs Count cases of Seed; calls Report(case, verdict) for each, where verdict is
// {agree, departure, difference, warned}; warned also holds for a departure where no warning is due.
function run({ tessary, chromium, seed, count, first = 0, keep, report }) {
  return withChromium(chromium, async (page, folder) => {
    const batch = 50;
    for (let start = first; start < first + count; start += batch) {
      const cases = [];
      for (let i = start; i < Math.min(first + count, start + batch); i++) {
        const c = makeCase(seed, i);
        c.file = path.join(folder, c.name);
        fs.writeFileSync(c.file, c.bytes);
        cases.push(c);
      }
      const decoded = await decodeInChromium(page, cases.map((c) => c.file));
      cases.forEach((c, i) => {
        judge(c, decoded[i], tessary, folder, keep, report);
        fs.rmSync(c.file);
      });
    }
  });
}

// The same comparison for existing files (Files: paths), each a case of no generated class.
function runFiles({ tessary, chromium, files, report }) {
  return withChromium(chromium, async (page, folder) => {
    const decoded = await decodeInChromium(page, files);
    files.forEach((file, i) => judge({ name: path.basename(file), file, classes: [] }, decoded[i], tessary, folder, undefined, report));
  });
}

module.exports = { run, runFiles, departures };

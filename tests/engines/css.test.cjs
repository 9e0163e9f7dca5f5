// Our stylesheet and page opened in headless Chromium: with the animation stopped at a moment in
// the middle of each frame's time, a screenshot of the element shows that frame, pixel for pixel
// the composed frame over the page's white. Every layout, frames reordered, and pixel art
// enlarged by the page's zoom on a HiDPI screen, which must show sharp pixels, not blurred ones.
'use strict';
const fs = require('fs');
const path = require('path');
const S = require('./support.cjs');
const puppeteer = require(path.join(S.modules, 'puppeteer-core'));
const { PNG } = require(path.join(S.modules, 'pngjs'));

const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The composed frame over white, as the page shows it.
function overWhite(frame) {
  const out = { width: frame.width, height: frame.height, data: Buffer.alloc(frame.data.length) };
  for (let i = 0; i < frame.data.length; i += 4) {
    const alpha = frame.data[i + 3] / 255;
    for (let c = 0; c < 3; c++) out.data[i + c] = Math.round(frame.data[i + c] * alpha + 255 * (1 - alpha));
    out.data[i + 3] = 255;
  }
  return out;
}

// The frame with each pixel repeated Factor times in both directions.
function enlarged(frame, factor) {
  if (factor === 1) return frame;
  const out = { width: frame.width * factor, height: frame.height * factor, data: Buffer.alloc(frame.data.length * factor * factor) };
  for (let y = 0; y < out.height; y++)
    for (let x = 0; x < out.width; x++) {
      const from = (Math.floor(y / factor) * frame.width + Math.floor(x / factor)) * 4;
      frame.data.copy(out.data, (y * out.width + x) * 4, from, from + 4);
    }
  return out;
}

const everyFrame = S.delaysMs.map((_, i) => i);
const cases = [
  ...Object.entries(S.layouts).map(([name, args]) => ({ name, args, frames: everyFrame, zoom: 1, screen: 1 })),
  { name: 'reordered', args: ['--frames', '4,0-2,4'], frames: [4, 0, 1, 2, 4], zoom: 1, screen: 1 },
  { name: 'zoomed', args: ['--html-zoom', '2'], frames: everyFrame, zoom: 2, screen: 2 },
];

async function checkCase(browser, setup, { name, args, frames, zoom, screen }) {
  const layout = name;
  const made = S.makeRun(setup, { name, args: ['--html', ...args] }, 'css');
  const css = made.data.replace(/\.json$/, '.css');
  const page = await browser.newPage();
  await page.setViewport({ width: 200, height: 200, deviceScaleFactor: screen });
  await page.goto('file://' + css.replace(/\.css$/, '.html'), { waitUntil: 'load' });
  const box = await page.evaluate((name) => {
    const r = document.querySelector('.' + name).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, animations: document.getAnimations().length };
  }, S.title);
  S.check(box.animations === 1, `${layout}: ${box.animations} running animations`);
  const width = setup.frames[0].width * zoom, height = setup.frames[0].height * zoom;
  S.check(box.width === width && box.height === height, `${layout}: element of ${box.width} x ${box.height}, not ${width} x ${height}`);
  for (const [i, moment] of S.timeline(frames.map((f) => S.delaysMs[f])).entries()) {
    await page.evaluate((time) => { for (const a of document.getAnimations()) { a.pause(); a.currentTime = time; } }, moment.middle);
    const shot = PNG.sync.read(await page.screenshot({ clip: { x: box.x, y: box.y, width: box.width, height: box.height } }));
    const wrong = S.differentPixels(shot, enlarged(overWhite(setup.frames[frames[i]]), zoom * screen), 2);
    S.check(wrong === 0, `${layout}: at ${moment.middle} ms the page shows ${wrong} pixels unlike frame ${frames[i]}`);
  }
  await page.close();
}

// An atlas of three animations over several sheets: the page shows an element per animation,
// each playing its own frames.
async function checkAtlas(browser, setup) {
  const made = S.makeAtlas(setup, 'css', ['--html']);
  const page = await browser.newPage();
  await page.setViewport({ width: 200, height: 200, deviceScaleFactor: 1 });
  await page.goto('file://' + made.data.replace(/\.json$/, '.html'), { waitUntil: 'load' });
  for (const a of made.animations) {
    const box = await page.evaluate((name) => {
      const r = document.querySelector('.' + name).getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, a.name);
    S.check(box.width === a.frames[0].width && box.height === a.frames[0].height, `atlas ${a.name}: element of ${box.width} x ${box.height}`);
    for (const [i, moment] of S.timeline(a.delays).entries()) {
      await page.evaluate((time) => { for (const x of document.getAnimations()) { x.pause(); x.currentTime = time; } }, moment.middle);
      const shot = PNG.sync.read(await page.screenshot({ clip: box }));
      const wrong = S.differentPixels(shot, overWhite(a.frames[i]), 2);
      S.check(wrong === 0, `atlas ${a.name}: at ${moment.middle} ms the page shows ${wrong} pixels unlike frame ${i}`);
    }
  }
  await page.close();
}

(async () => {
  const setup = S.prepare();
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--force-color-profile=srgb', '--allow-file-access-from-files'],
  });
  const version = await browser.version();
  try {
    for (const c of cases) await checkCase(browser, setup, c);
    await checkAtlas(browser, setup);
  } finally {
    await browser.close();
  }
  S.finish(version);
})().catch((error) => { console.error(error); process.exit(1); });

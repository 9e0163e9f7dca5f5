// Our stylesheet and page opened in headless Chromium: with the animation stopped at a moment in
// the middle of each frame's time, a screenshot of the element shows that frame, pixel for pixel
// the composed frame over the page's white.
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

async function checkCase(browser, setup, layout) {
  const css = S.makeSheet(setup, layout, ['--data-format', 'css', '--html'], 'css');
  const page = await browser.newPage();
  await page.setViewport({ width: 200, height: 200, deviceScaleFactor: 1 });
  await page.goto('file://' + css.replace(/\.css$/, '.html'), { waitUntil: 'load' });
  const box = await page.evaluate((name) => {
    const r = document.querySelector('.' + name).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, animations: document.getAnimations().length };
  }, S.title);
  S.check(box.animations === 1, `${layout}: ${box.animations} running animations`);
  S.check(box.width === setup.frames[0].width && box.height === setup.frames[0].height, `${layout}: element of ${box.width} x ${box.height}`);
  for (const [i, moment] of S.timeline(S.delaysMs).entries()) {
    await page.evaluate((time) => { for (const a of document.getAnimations()) { a.pause(); a.currentTime = time; } }, moment.middle);
    const shot = PNG.sync.read(await page.screenshot({ clip: { x: box.x, y: box.y, width: box.width, height: box.height } }));
    const wrong = S.differentPixels(shot, overWhite(setup.frames[i]), 2);
    S.check(wrong === 0, `${layout}: at ${moment.middle} ms the page shows ${wrong} pixels unlike frame ${i}`);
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
    for (const layout of Object.keys(S.layouts)) await checkCase(browser, setup, layout);
  } finally {
    await browser.close();
  }
  S.finish(version);
})().catch((error) => { console.error(error); process.exit(1); });

// WebP sheets in the engines, in headless Chromium, which decodes WebP as the engines' players
// do (the jsdom tests decode no image): Phaser 3 loads a multipack of WebP sheets through
// load.multiatlas, PixiJS 7 a WebP sheet's pixi data through Assets.load, both over HTTP from a
// local server. Every frame the engine cuts out of the WebP sheets, drawn onto a canvas at its
// place in the whole frame, is the composed frame it stands for.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { execFileSync } = require('child_process');
const S = require('./support.cjs');
const puppeteer = require(path.join(S.modules, 'puppeteer-core'));

const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json', '.webp': 'image/webp' };

// Serves the scratch folder at / and the engines' bundles at /modules/.
function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = name.startsWith('/modules/') ? path.join(S.modules, name.slice(9)) : path.join(folder, name);
    fs.readFile(file, (error, bytes) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A WebP sheet of the test animation in Format, with More options, in a folder of its own.
function makeWebPSheets(setup, name, format, more) {
  const out = path.join(setup.folder, name);
  fs.mkdirSync(out);
  execFileSync(process.env.TESSARY, ['sheet', setup.gif, '-o', path.join(out, S.title + '.webp'), '-q',
    '--data-format', format, ...more]);
  return { folder: name, sheets: fs.readdirSync(out).filter((n) => n.endsWith('.webp')) };
}

// In the page: each piece ({image, cut: [x, y, w, h], at: [x, y], size: [w, h]}) drawn into a
// transparent frame, returned as base64 RGBA.
const drawPieces = `window.drawPieces = (pieces) => pieces.map(({ image, cut, at, size }) => {
  const canvas = document.createElement('canvas');
  [canvas.width, canvas.height] = size;
  const context = canvas.getContext('2d');
  context.drawImage(image, cut[0], cut[1], cut[2], cut[3], at[0], at[1], cut[2], cut[3]);
  const rgba = context.getImageData(0, 0, size[0], size[1]).data;
  let text = '';
  for (let i = 0; i < rgba.length; i += 8192) text += String.fromCharCode(...rgba.subarray(i, i + 8192));
  return btoa(text);
});`;

function checkFrames(label, drawn, setup) {
  if (!S.check(drawn.length === setup.frames.length, `${label}: ${drawn.length} frames, not ${setup.frames.length}`)) return;
  drawn.forEach((b64, i) => {
    const frame = { width: setup.frames[i].width, height: setup.frames[i].height, data: Buffer.from(b64, 'base64') };
    S.check(S.differentPixels(frame, setup.frames[i]) === 0, `${label}: frame ${i} differs from the composed frame`);
  });
}

async function checkPhaser(page, base, setup) {
  const made = makeWebPSheets(setup, 'phaser-webp', 'phaser', ['--max-size', '40']);
  S.check(made.sheets.length === 3, `phaser: ${made.sheets.length} WebP sheets, not 3`);
  const drawn = await page.evaluate(async (base, folder, title, count) => {
    const scene = await new Promise((resolve) => new Phaser.Game({
      type: Phaser.CANVAS, width: 64, height: 64, banner: false, audio: { noAudio: true },
      scene: { preload() { this.load.multiatlas(title, `${base}/${folder}/${title}.json`, `${base}/${folder}/`); },
        create() { resolve(this); } },
    }));
    const pieces = [];
    for (let i = 0; i < count; i++) {
      const f = scene.textures.getFrame(title, String(i));
      pieces.push({ image: f.source.image, cut: [f.cutX, f.cutY, f.cutWidth, f.cutHeight], at: [f.x, f.y], size: [f.realWidth, f.realHeight] });
    }
    return window.drawPieces(pieces);
  }, base, made.folder, S.title, setup.frames.length);
  checkFrames('phaser', drawn, setup);
}

async function checkPixi(page, base, setup) {
  const made = makeWebPSheets(setup, 'pixi-webp', 'pixi', ['--sheet-type', 'packed']);
  const drawn = await page.evaluate(async (base, folder, title) => {
    const sheet = await PIXI.Assets.load(`${base}/${folder}/${title}.json`);
    return window.drawPieces(sheet.data.animations[title].map((name) => {
      const t = sheet.textures[name];
      return { image: t.baseTexture.resource.source, cut: [t.frame.x, t.frame.y, t.frame.width, t.frame.height],
        at: [t.trim ? t.trim.x : 0, t.trim ? t.trim.y : 0], size: [t.orig.width, t.orig.height] };
    }));
  }, base, made.folder, S.title);
  checkFrames('pixi', drawn, setup);
}

(async () => {
  const setup = S.prepare();
  fs.writeFileSync(path.join(setup.folder, 'index.html'), '<!doctype html><title>webp</title>' +
    '<script src="/modules/phaser/dist/phaser.js"></script><script src="/modules/pixi.js/dist/pixi.js"></script>' +
    `<script>${drawPieces}</script>`);
  const server = await serve(setup.folder);
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--force-color-profile=srgb'] });
  const version = await browser.version();
  try {
    const page = await browser.newPage();
    await page.goto(`${base}/index.html`, { waitUntil: 'load' });
    await checkPhaser(page, base, setup);
    await checkPixi(page, base, setup);
  } finally {
    await browser.close();
    server.close();
  }
  S.finish(version);
})().catch((error) => { console.error(error); process.exit(1); });

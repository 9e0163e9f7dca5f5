// PixiJS 7 reads each of our sheets with its data as a Spritesheet, finds the animation in the
// data's animations map, and an AnimatedSprite plays it with the frames' durations: every frame
// in order, each for the file's delay, and every texture equal to the composed frame.
'use strict';
const fs = require('fs');
const path = require('path');
const S = require('./support.cjs');
const { makeWindow, runScript, loadImage } = require('./jsdom-window.cjs');

const window = makeWindow();
runScript(window, path.join(S.modules, 'pixi.js/dist/pixi.js'));
const PIXI = window.PIXI;

const cases = Object.keys(S.layouts).map((layout) => ({ layout, shape: 'json-hash' }));
cases.push({ layout: 'grid', shape: 'json-array' });

// One Spritesheet per sheet image, each given the frames it holds (Pixi's way with several
// images); the animation's textures are then looked up by name across them.
async function parseSheets(data, folder) {
  const names = data.meta.images ? data.meta.images.map((i) => i.image) : [data.meta.image];
  const textures = {};
  let animations = null;
  for (const name of names) {
    const image = await loadImage(window, path.join(folder, name));
    const part = names.length === 1 ? data
      : { ...data, frames: Object.fromEntries(S.frameList(data).filter((f) => f.image === name).map((f) => [f.filename, f])), animations: {} };
    const sheet = new PIXI.Spritesheet(new PIXI.BaseTexture(image), part);
    await sheet.parse();
    Object.assign(textures, sheet.textures);
    if (names.length === 1) animations = sheet.animations;
  }
  if (!animations)
    animations = Object.fromEntries(Object.entries(data.animations).map(([key, list]) => [key, list.map((n) => textures[n])]));
  return { names, textures, animations };
}

async function checkCase(setup, { layout, shape }) {
  const label = `${layout} (${shape})`;
  const dataFile = S.makeSheet(setup, layout, ['--data-format', shape], 'json', shape);
  const folder = path.dirname(dataFile);
  const data = JSON.parse(fs.readFileSync(dataFile, 'utf8'));
  PIXI.utils.clearTextureCache(); // every case names its frames "0", "1", ... again
  const { names, animations } = await parseSheets(data, folder);
  const sheets = names.map((name) => S.readPng(path.join(folder, name)));
  const walk = animations[S.title];
  if (!S.check(walk && walk.length === S.delaysMs.length && walk.every(Boolean), `${label}: animation ${S.title} has ${walk && walk.filter(Boolean).length} frames`)) return;

  const frames = S.frameList(data);
  walk.forEach((texture, i) => {
    S.check(texture.textureCacheIds.includes(String(i)), `${label}: texture ${i} is ${texture.textureCacheIds}`);
    const sheet = sheets[names.indexOf(frames[i].image || data.meta.image)];
    S.check(sheet && texture.baseTexture.width === sheet.width, `${label}: texture ${i} is on the wrong sheet`);
    // The texture's frame on its sheet, placed by its trim in the original frame size.
    const trim = texture.trim || { x: 0, y: 0 };
    const rebuilt = S.frameFromSheet(sheet, { x: texture.frame.x, y: texture.frame.y, w: texture.frame.width, h: texture.frame.height },
      { x: trim.x, y: trim.y }, { w: texture.orig.width, h: texture.orig.height });
    S.check(S.differentPixels(rebuilt, setup.frames[i]) === 0, `${label}: texture ${i} differs from the composed frame`);
  });

  // Pixi keeps no durations in a Spritesheet: the data's are given to the sprite with the frames.
  const sprite = new PIXI.AnimatedSprite(walk.map((texture, i) => ({ texture, time: frames[i].duration })), false);
  S.check(JSON.stringify(frames.map((f) => f.duration)) === JSON.stringify(S.delaysMs), `${label}: durations ${frames.map((f) => f.duration)}`);
  sprite.play();
  let now = 0;
  for (const [i, moment] of S.timeline(S.delaysMs).entries()) {
    while (now < moment.middle) { sprite.update(60 / 1000); now += 1; } // one millisecond in Pixi's ticks
    S.check(sprite.currentFrame === i, `${label}: at ${now} ms Pixi shows frame ${sprite.currentFrame}, not ${i}`);
  }
}

(async () => {
  const setup = S.prepare();
  for (const c of cases) await checkCase(setup, c);
  S.finish('PixiJS ' + PIXI.VERSION);
})().catch((error) => { console.error(error); process.exit(1); });

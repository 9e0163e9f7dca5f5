// PixiJS loads our pixi data as its README lines do, with Assets.load and nothing changed: the
// first sheet's file brings the others (meta.related_multi_packs), the animation's frames are
// found on every sheet by the names of the "animations" map, and an AnimatedSprite plays them
// with the durations beside them. Every layout, sheets split by --max-size, custom frame names
// and frames reordered; every frame in order, each for the file's delay, and every texture equal
// to the composed frame it stands for. The package is PixiJS 7, or the one PIXI_PACKAGE names
// (pixi8.test.cjs: PixiJS 8).
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');
const S = require('./support.cjs');
const { makeWindow, runScript } = require('./jsdom-window.cjs');

const setup = S.prepare();
const window = makeWindow(setup.folder);
runScript(window, path.join(S.modules, process.env.PIXI_PACKAGE || 'pixi.js', 'dist/pixi.js'));
const PIXI = window.PIXI;
const major = Number(PIXI.VERSION.split('.')[0]);
// jsdom has neither workers nor image bitmaps: images load as image elements.
PIXI.Assets.setPreferences({ preferWorkers: false, preferCreateImageBitmap: false });

// The texture's sheet image and its rectangles, in the terms of either version.
function textureParts(texture) {
  const image = major >= 8 ? texture.source.resource : texture.baseTexture.resource.source;
  return { file: image.file, frame: texture.frame, trim: texture.trim, orig: texture.orig };
}

// One millisecond of Pixi's ticker, in the form AnimatedSprite.update takes in either version.
const oneMs = major >= 8 ? { deltaTime: 60 / 1000, deltaMS: 1, elapsedMS: 1 } : 60 / 1000;

// An AnimatedSprite of Frames ({texture, time}) shows each in the middle of its time.
function play(label, frames, delays) {
  const sprite = new PIXI.AnimatedSprite(frames, false);
  sprite.play();
  let now = 0;
  for (const [i, moment] of S.timeline(delays).entries()) {
    while (now < moment.middle) { sprite.update(oneMs); now += 1; }
    S.check(sprite.currentFrame === i, `${label}: at ${now} ms Pixi shows frame ${sprite.currentFrame}, not ${i}`);
  }
  sprite.destroy();
}

async function checkRun(run) {
  const label = `${run.name} (pixi)`;
  const made = S.makeRun(setup, run, 'pixi');

  // The README's lines.
  const url = pathToFileURL(made.data).href;
  const sheet = await PIXI.Assets.load(url);
  const sheets = [sheet, ...(sheet.linkedSheets || [])];
  const names = sheet.data.animations[S.title];
  const frames = names.map((name) => {
    const page = sheets.find((s) => s.textures[name]);
    return page && { texture: page.textures[name], time: page.data.frames[name].duration };
  });

  S.check(made.sheets.length >= run.pages, `${label}: ${made.sheets.length} sheets, fewer than ${run.pages}`);
  S.check(sheets.length === made.sheets.length, `${label}: Pixi loaded ${sheets.length} of ${made.sheets.length} sheets`);
  if (!S.check(frames.length === run.frames.length && frames.every(Boolean),
    `${label}: ${frames.filter(Boolean).length} frames found, not ${run.frames.length}`)) return;
  const delays = run.frames.map((i) => S.delaysMs[i]);
  const times = frames.map((f) => f.time);
  S.check(JSON.stringify(times) === JSON.stringify(delays), `${label}: durations ${times}, not ${delays}`);

  frames.forEach(({ texture }, i) => {
    // The texture's frame on its sheet, placed by its trim in the original frame size.
    const { file, frame, trim, orig } = textureParts(texture);
    const rebuilt = S.frameFromSheet(S.readPng(file), { x: frame.x, y: frame.y, w: frame.width, h: frame.height },
      { x: trim ? trim.x : 0, y: trim ? trim.y : 0 }, { w: orig.width, h: orig.height });
    S.check(S.differentPixels(rebuilt, setup.frames[run.frames[i]]) === 0,
      `${label}: texture ${i} differs from composed frame ${run.frames[i]}`);
  });

  play(label, frames, delays);
  // Every run names its frames alike; the next one loads into an empty cache.
  await PIXI.Assets.unload(url);
}

// An atlas of three animations over several sheets with merged duplicates, packed or as a grid
// (a row of S.atlasLayouts): each one found in the first file's animations map, on whichever
// sheet holds its frames.
async function checkAtlas([layout, args, maxSize]) {
  const made = S.makeAtlas(setup, 'pixi', args, { maxSize, variant: 'pixi-' + layout });
  const sheet = await PIXI.Assets.load(pathToFileURL(made.data).href);
  const sheets = [sheet, ...(sheet.linkedSheets || [])];
  S.check(made.sheets.length >= 2 && sheets.length === made.sheets.length, `${layout} atlas: ${sheets.length} of ${made.sheets.length} sheets loaded`);
  const places = new Set();
  let frameCount = 0;
  for (const a of made.animations) {
    const label = `${layout} atlas ${a.name}`;
    const names = sheet.data.animations[a.name] || [];
    const frames = names.map((name) => {
      const page = sheets.find((s) => s.textures[name]);
      return page && { texture: page.textures[name], time: page.data.frames[name].duration };
    });
    if (!S.check(frames.length === a.frames.length && frames.every(Boolean), `${label}: ${frames.filter(Boolean).length} frames`)) continue;
    S.check(JSON.stringify(frames.map((f) => f.time)) === JSON.stringify(a.delays), `${label}: durations ${frames.map((f) => f.time)}`);
    frames.forEach(({ texture }, i) => {
      const { file, frame, trim, orig } = textureParts(texture);
      places.add(`${file} ${frame.x} ${frame.y}`);
      frameCount++;
      const rebuilt = S.frameFromSheet(S.readPng(file), { x: frame.x, y: frame.y, w: frame.width, h: frame.height },
        { x: trim ? trim.x : 0, y: trim ? trim.y : 0 }, { w: orig.width, h: orig.height });
      S.check(S.differentPixels(rebuilt, a.frames[i]) === 0, `${label}: texture ${i} differs from the composed frame`);
    });
    play(label, frames, a.delays);
  }
  // The test animation's last frame repeats its first, and hop's second is the same red box.
  S.check(places.size === frameCount - 2, `${layout} atlas: ${places.size} places for ${frameCount} frames`);
  await PIXI.Assets.unload(pathToFileURL(made.data).href);
}

(async () => {
  for (const layout of S.atlasLayouts) await checkAtlas(layout);
  for (const run of S.runs) await checkRun(run);
  S.finish('PixiJS ' + PIXI.VERSION);
})().catch((error) => { console.error(error); process.exit(1); });

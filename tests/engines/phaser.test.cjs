// Phaser 3 loads our data as its README lines do, with Phaser's own loader and nothing changed:
// the phaser format through load.multiatlas and load.animation (every layout, sheets split by
// --max-size, custom frame names, frames reordered), and a single sheet of Aseprite's shapes
// through load.aseprite and createFromAseprite, an atlas of three animations included. Each animation is played: every frame in order,
// each for the file's delay, and every frame Phaser cuts out of the sheets equal to the
// composed frame it stands for.
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');
const S = require('./support.cjs');
const { makeWindow, runScript } = require('./jsdom-window.cjs');

const setup = S.prepare();
const window = makeWindow(setup.folder);
runScript(window, path.join(S.modules, 'phaser/dist/phaser.js'));
const Phaser = window.Phaser;
const url = (file) => pathToFileURL(file).href;

function bootScene() {
  return new Promise((resolve) => {
    new Phaser.Game({
      type: Phaser.HEADLESS, width: 64, height: 64, banner: false, audio: { noAudio: true },
      // jsdom has no object URLs for images loaded as blobs; an image element reads the file.
      loader: { imageLoadType: 'HTMLImageElement' },
      scene: { create() { resolve(this); } },
    });
  });
}

// Runs Queue (which adds files to the scene's loader) and waits for the loader to finish.
function load(scene, queue) {
  return new Promise((resolve, reject) => {
    const failed = [];
    scene.load.on('loaderror', (file) => failed.push(file.url));
    scene.load.once('complete', () => {
      scene.load.off('loaderror');
      failed.length ? reject(new Error('Phaser could not load ' + failed.join(', '))) : resolve();
    });
    queue(scene.load);
    scene.load.start();
  });
}

// Every case loads under the file's title, the texture key the animation file names.
function forget(scene) {
  for (const key of scene.anims.anims.keys()) scene.anims.remove(key);
  for (const key of [S.title, 'hero']) if (scene.textures.exists(key)) scene.textures.remove(key);
  for (const key of scene.cache.json.getKeys()) scene.cache.json.remove(key);
}

// The animation played and cut: Played lists the composed frames it must show, in order, of
// Source (the test animation's unless given), which shows each for its Delays.
function checkAnimation(scene, label, animation, played, repeat, source = { key: S.title, frames: setup.frames, delays: S.delaysMs }) {
  const frames = animation.frames;
  if (!S.check(frames.length === played.length, `${label}: ${frames.length} frames instead of ${played.length}`)) return;
  const durations = frames.map((f) => f.duration);
  const delays = played.map((i) => source.delays[i]);
  S.check(JSON.stringify(durations) === JSON.stringify(delays), `${label}: durations ${durations}, not ${delays}`);
  if (repeat !== undefined) S.check(animation.repeat === repeat, `${label}: repeat ${animation.repeat}, not ${repeat}`);

  // Each frame as Phaser cuts it: its rectangle on its sheet, put back at its place in the full frame.
  const texture = scene.textures.get(source.key);
  frames.forEach((animationFrame, i) => {
    const f = animationFrame.frame;
    const sheet = S.readPng(texture.source[f.sourceIndex].image.file);
    const rebuilt = S.frameFromSheet(sheet, { x: f.cutX, y: f.cutY, w: f.cutWidth, h: f.cutHeight },
      { x: f.x, y: f.y }, { w: f.realWidth, h: f.realHeight });
    S.check(S.differentPixels(rebuilt, source.frames[played[i]]) === 0,
      `${label}: frame ${i} as Phaser cuts it differs from composed frame ${played[i]}`);
  });

  // Playing: in the middle of each frame's time the sprite shows that frame.
  const sprite = scene.add.sprite(0, 0, source.key);
  sprite.play(animation.key);
  let now = 0;
  for (const [i, moment] of S.timeline(delays).entries()) {
    while (now < moment.middle) { sprite.anims.update(now, 1); now += 1; }
    S.check(sprite.frame.name === frames[i].textureFrame,
      `${label}: at ${now} ms Phaser shows frame ${sprite.frame.name}, not ${frames[i].textureFrame}`);
  }
  sprite.destroy();
}

async function checkPhaserFormat(scene, run) {
  const label = `${run.name} (phaser)`;
  const made = S.makeRun(setup, run, 'phaser');
  forget(scene);
  await load(scene, (loader) => {
    loader.multiatlas(S.title, url(made.data), url(made.folder) + '/');
    loader.animation(S.title + '-anims', url(made.data.replace(/\.json$/, '.anims.json')));
  });
  const texture = scene.textures.get(S.title);
  S.check(made.sheets.length >= run.pages, `${label}: ${made.sheets.length} sheets, fewer than ${run.pages}`);
  S.check(texture.source.length === made.sheets.length, `${label}: ${texture.source.length} sources for ${made.sheets.length} sheets`);
  const animation = scene.anims.get(S.title);
  // The test animation loops for ever.
  if (S.check(animation, `${label}: no animation ${S.title}`)) checkAnimation(scene, label, animation, run.frames, -1);
}

async function checkAsepriteShape(scene, shape) {
  const label = `grid (${shape}, load.aseprite)`;
  const made = S.makeRun(setup, { name: 'aseprite', args: [] }, shape);
  forget(scene);
  await load(scene, (loader) => loader.aseprite(S.title, url(path.join(made.folder, made.sheets[0])), url(made.data)));
  const animations = scene.anims.createFromAseprite(S.title);
  if (S.check(animations.length === 1, `${label}: ${animations.length} animations instead of 1`))
    checkAnimation(scene, label, animations[0], S.runs[0].frames);
}

// An atlas of three animations over several sheets with merged duplicates, packed or as a grid
// (Layout: a row of atlases of S.atlasLayouts): every animation, with its own loop count, from
// the one atlas.
async function checkAtlas(scene, [layout, args, maxSize]) {
  const made = S.makeAtlas(setup, 'phaser', args, { maxSize, variant: 'phaser-' + layout });
  forget(scene);
  await load(scene, (loader) => {
    loader.multiatlas(made.title, url(made.data), url(made.folder) + '/');
    loader.animation(made.title + '-anims', url(made.data.replace(/\.json$/, '.anims.json')));
  });
  S.check(made.sheets.length >= 2, `${layout} atlas: ${made.sheets.length} sheets`);
  S.check(scene.textures.get(made.title).source.length === made.sheets.length, `${layout} atlas: a source per sheet`);
  for (const a of made.animations) {
    const animation = scene.anims.get(a.name);
    if (S.check(animation, `${layout} atlas: no animation ${a.name}`))
      checkAnimation(scene, `${layout} atlas ${a.name}`, animation, a.frames.map((_, i) => i), a.plays === 0 ? -1 : a.plays - 1,
        { key: made.title, frames: a.frames, delays: a.delays });
  }
}

// The same atlas on one sheet in Aseprite's shapes, as load.aseprite takes it: createFromAseprite
// makes an animation of every frame tag, each playing its own frames for their own durations
// (Phaser plays them once: it reads no loop count from the tags).
async function checkAsepriteAtlas(scene, shape) {
  const made = S.makeAtlas(setup, shape, [], { maxSize: 0 });
  const label = `atlas (${shape}, createFromAseprite)`;
  forget(scene);
  await load(scene, (loader) => loader.aseprite(made.title, url(path.join(made.folder, made.sheets[0])), url(made.data)));
  S.check(made.sheets.length === 1, `${label}: ${made.sheets.length} sheets`);
  const animations = scene.anims.createFromAseprite(made.title);
  S.check(animations.length === made.animations.length, `${label}: ${animations.length} animations`);
  for (const a of made.animations) {
    const animation = animations.find((x) => x.key === a.name);
    if (S.check(animation, `${label}: no animation ${a.name}`))
      checkAnimation(scene, `${label} ${a.name}`, animation, a.frames.map((_, i) => i), undefined,
        { key: made.title, frames: a.frames, delays: a.delays });
  }
  // Merged duplicates: the test animation's last frame and hop's second share the place of the
  // first red box.
  const places = new Set(S.frameList(scene.cache.json.get(made.title)).map((f) => `${f.frame.x} ${f.frame.y}`));
  const frameCount = made.animations.reduce((n, a) => n + a.frames.length, 0);
  S.check(places.size === frameCount - 2, `${label}: ${places.size} places for ${frameCount} frames`);
}

(async () => {
  const scene = await bootScene();
  for (const layout of S.atlasLayouts) await checkAtlas(scene, layout);
  for (const shape of ['json-array', 'json-hash']) await checkAsepriteAtlas(scene, shape);
  for (const run of S.runs) await checkPhaserFormat(scene, run);
  for (const shape of ['json-array', 'json-hash']) await checkAsepriteShape(scene, shape);
  S.finish('Phaser ' + Phaser.VERSION);
})().catch((error) => { console.error(error); process.exit(1); });

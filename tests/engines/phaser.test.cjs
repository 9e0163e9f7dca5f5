// Phaser 3 loads each of our sheets with its data as an atlas, creates the animation with
// createFromAseprite, and plays it: every frame in order, each for the file's delay, and every
// frame Phaser cuts out of the sheets equal to the composed frame.
'use strict';
const fs = require('fs');
const path = require('path');
const S = require('./support.cjs');
const { makeWindow, runScript, loadImage } = require('./jsdom-window.cjs');

const window = makeWindow();
runScript(window, path.join(S.modules, 'phaser/dist/phaser.js'));
const Phaser = window.Phaser;

// The cases: each layout as json-array, the grid also as json-hash.
const cases = Object.keys(S.layouts).map((layout) => ({ layout, shape: 'json-array' }));
cases.push({ layout: 'grid', shape: 'json-hash' });

function bootScene() {
  return new Promise((resolve) => {
    new Phaser.Game({
      type: Phaser.HEADLESS, width: 64, height: 64, banner: false, audio: { noAudio: true },
      scene: { create() { resolve(this); } },
    });
  });
}

// Several sheets become one texture with a source per sheet, each with the frames it holds: the
// way Phaser takes a multi-image atlas.
async function addTexture(scene, key, data, folder) {
  const names = data.meta.images ? data.meta.images.map((i) => i.image) : [data.meta.image];
  const images = await Promise.all(names.map((name) => loadImage(window, path.join(folder, name))));
  if (names.length === 1) {
    scene.textures.addAtlas(key, images[0], data);
  } else {
    const parts = names.map((name) => ({ frames: S.frameList(data).filter((f) => f.image === name), meta: data.meta }));
    scene.textures.addAtlasJSONArray(key, images, parts);
  }
  return names.map((name) => S.readPng(path.join(folder, name)));
}

async function checkCase(scene, setup, { layout, shape }) {
  const label = `${layout} (${shape})`;
  const dataFile = S.makeSheet(setup, layout, ['--data-format', shape], 'json', shape);
  const data = JSON.parse(fs.readFileSync(dataFile, 'utf8'));
  const key = label;
  const sheets = await addTexture(scene, key, data, path.dirname(dataFile));
  scene.cache.json.add(key, data);
  scene.anims.remove(S.title);
  const animations = scene.anims.createFromAseprite(key);
  if (!S.check(animations.length === 1, `${label}: ${animations.length} animations instead of 1`)) return;
  const animation = animations[0];
  S.check(animation.key === S.title, `${label}: the animation is called ${animation.key}`);
  const names = animation.frames.map((f) => f.textureFrame);
  if (!S.check(JSON.stringify(names) === JSON.stringify(S.delaysMs.map((_, i) => String(i))), `${label}: frames ${names}`)) return;
  const durations = animation.frames.map((f) => f.duration);
  S.check(JSON.stringify(durations) === JSON.stringify(S.delaysMs), `${label}: durations ${durations}`);

  // Each frame as Phaser cuts it: its rectangle on its sheet, put back at its place in the full frame.
  const texture = scene.textures.get(key);
  names.forEach((name, i) => {
    const f = texture.get(name);
    const rebuilt = S.frameFromSheet(sheets[f.sourceIndex], { x: f.cutX, y: f.cutY, w: f.cutWidth, h: f.cutHeight },
      { x: f.x, y: f.y }, { w: f.realWidth, h: f.realHeight });
    S.check(S.differentPixels(rebuilt, setup.frames[i]) === 0, `${label}: frame ${i} as Phaser cuts it differs from the composed frame`);
  });

  // Playing: in the middle of each frame's time the sprite shows that frame.
  const sprite = scene.add.sprite(0, 0, key);
  sprite.play(S.title);
  let now = 0;
  for (const [i, moment] of S.timeline(S.delaysMs).entries()) {
    while (now < moment.middle) { sprite.anims.update(now, 1); now += 1; }
    S.check(sprite.frame.name === String(i), `${label}: at ${now} ms Phaser shows frame ${sprite.frame.name}, not ${i}`);
  }
}

(async () => {
  const setup = S.prepare();
  const scene = await bootScene();
  for (const c of cases) await checkCase(scene, setup, c);
  S.finish('Phaser ' + Phaser.VERSION);
})().catch((error) => { console.error(error); process.exit(1); });

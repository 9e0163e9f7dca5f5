// Our Godot 4 SpriteFrames resources, read by a parser of Godot's text format and checked for
// everything Godot needs to load and play one: the heading, the sheet images as Texture2D
// resources, an AtlasTexture per frame whose region (and margin, for trimmed frames) gives back
// the composed frame, and one animation named after the file whose speed and relative durations
// give every frame the file's delay; for an atlas, one such animation per input.
'use strict';
const fs = require('fs');
const path = require('path');
const S = require('./support.cjs');
const { parseTres } = require('./godot-tres.cjs');

const isRect2 = (v) => v && v.type === 'Rect2' && v.args.length === 4 && v.args.every(Number.isFinite);

// The resource File must hold Expected's animations: each with its name, composed frames,
// delays and plays (0: endless).
function checkResource(label, file, expected) {
  const sections = parseTres(fs.readFileSync(file, 'utf8'));
  const [head, ...rest] = sections;
  S.check(head.tag === 'gd_resource' && head.attributes.type === 'SpriteFrames' && head.attributes.format === 3,
    `${label}: heading ${JSON.stringify(head)}`);
  const external = rest.filter((s) => s.tag === 'ext_resource');
  const internal = rest.filter((s) => s.tag === 'sub_resource');
  const resources = rest.filter((s) => s.tag === 'resource');
  S.check(rest.length === external.length + internal.length + resources.length, `${label}: unknown sections`);
  if (head.attributes.load_steps !== undefined)
    S.check(head.attributes.load_steps === external.length + internal.length + 1, `${label}: load_steps ${head.attributes.load_steps}`);
  if (!S.check(resources.length === 1 && rest[rest.length - 1].tag === 'resource', `${label}: the [resource] section must come once, last`)) return;

  const images = {};
  for (const e of external) {
    S.check(e.attributes.type === 'Texture2D' && typeof e.attributes.id === 'string' && !(e.attributes.id in images),
      `${label}: ext_resource ${JSON.stringify(e.attributes)}`);
    // A relative path is read from the resource's own folder.
    const where = path.resolve(path.dirname(file), e.attributes.path);
    if (S.check(fs.existsSync(where), `${label}: ${e.attributes.path} does not exist`)) images[e.attributes.id] = S.readPng(where);
  }
  const atlases = {};
  for (const s of internal) {
    const p = s.properties;
    const id = s.attributes.id;
    S.check(s.attributes.type === 'AtlasTexture' && typeof id === 'string' && !(id in atlases), `${label}: sub_resource ${JSON.stringify(s.attributes)}`);
    S.check(p.atlas && p.atlas.type === 'ExtResource' && p.atlas.args[0] in images, `${label}: ${id} atlas ${JSON.stringify(p.atlas)}`);
    S.check(isRect2(p.region), `${label}: ${id} region ${JSON.stringify(p.region)}`);
    S.check(p.margin === undefined || isRect2(p.margin), `${label}: ${id} margin ${JSON.stringify(p.margin)}`);
    for (const key of Object.keys(p))
      S.check(['atlas', 'region', 'margin', 'filter_clip'].includes(key), `${label}: ${id} has the unknown property ${key}`);
    atlases[id] = p;
  }

  const animations = resources[0].properties.animations;
  if (!S.check(Array.isArray(animations) && animations.length === expected.length, `${label}: animations ${JSON.stringify(animations)}`)) return;
  animations.forEach((a, n) => checkAnimation(`${label} ${expected[n].name}`, a, expected[n], atlases, images));
}

function checkAnimation(label, a, want, atlases, images) {
  S.check(JSON.stringify(Object.keys(a).sort()) === '["frames","loop","name","speed"]', `${label}: animation keys ${Object.keys(a)}`);
  S.check(a.name && a.name.stringName === want.name, `${label}: name ${JSON.stringify(a.name)}`);
  // Godot loops endlessly or plays once.
  S.check(a.loop === (want.plays !== 1), `${label}: the file plays ${want.plays} times, loop is ${a.loop}`);
  S.check(typeof a.speed === 'number' && a.speed > 0, `${label}: speed ${a.speed}`);
  if (!S.check(Array.isArray(a.frames) && a.frames.length === want.delays.length, `${label}: ${a.frames && a.frames.length} frames`)) return;

  a.frames.forEach((f, i) => {
    S.check(typeof f.duration === 'number' && f.duration > 0, `${label}: frame ${i} duration ${f.duration}`);
    // Godot shows a frame for its relative duration divided by the speed in frames per second.
    const shownMs = (f.duration / a.speed) * 1000;
    S.check(Math.abs(shownMs - want.delays[i]) < 0.01, `${label}: frame ${i} shows ${shownMs} ms instead of ${want.delays[i]}`);
    const t = f.texture;
    if (!S.check(t && t.type === 'SubResource' && t.args[0] in atlases, `${label}: frame ${i} texture ${JSON.stringify(t)}`)) return;
    const atlas = atlases[t.args[0]];
    const image = images[atlas.atlas.args[0]];
    const [x, y, w, h] = atlas.region.args;
    const [mx, my, mw, mh] = atlas.margin ? atlas.margin.args : [0, 0, 0, 0];
    if (!S.check(image && x >= 0 && y >= 0 && x + w <= image.width && y + h <= image.height, `${label}: frame ${i} region outside its image`)) return;
    // An AtlasTexture is the region drawn at the margin's position in a texture as large as the
    // region and the margin's size together.
    const rebuilt = S.frameFromSheet(image, { x, y, w, h }, { x: mx, y: my }, { w: w + mw, h: h + mh });
    S.check(S.differentPixels(rebuilt, want.frames[i]) === 0, `${label}: frame ${i} differs from the composed frame`);
  });
}

const setup = S.prepare();
for (const layout of Object.keys(S.layouts))
  checkResource(layout, S.makeSheet(setup, layout, ['--data-format', 'godot'], 'tres'),
    [{ name: S.title, frames: setup.frames, delays: S.delaysMs, plays: 0 }]);
// An atlas: one animation per input, over several sheets, packed or as a grid.
for (const [layout, args, maxSize] of S.atlasLayouts) {
  const atlas = S.makeAtlas(setup, 'godot', args, { maxSize, variant: 'godot-' + layout });
  checkResource(`${layout} atlas`, atlas.data.replace(/\.json$/, '.tres'), atlas.animations);
}
S.finish('Godot SpriteFrames');

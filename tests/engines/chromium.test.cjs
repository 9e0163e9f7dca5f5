// The differential test against Chromium, lean enough for every test run: a few hundred small
// generated GIFs and APNGs (a fixed seed), each composed by tessary and decoded by Chromium's
// ImageDecoder, frame by frame. Every file must look the same in both, or differ only in one of
// the documented departures (docs/browser-departures.md), with a warning from tessary.
// tools/chromium-sweep.sh runs the same comparison over any number of files.
'use strict';
const { run } = require('./chromium-frames.cjs');

const seed = 9;
const first = 100;
const count = 200;
const failures = [];
let agree = 0;
const departed = new Map();

run({
  tessary: process.env.TESSARY, chromium: process.env.CHROMIUM, seed, first, count,
  report: (c, verdict) => {
    if (verdict.agree) agree++;
    else if (!verdict.departure) failures.push(`${c.name} [${c.classes.join(' ')}]: ${verdict.difference}`);
    else if (!verdict.warned) failures.push(`${c.name} [${c.classes.join(' ')}]: departure ${verdict.departure} without a warning`);
    else departed.set(verdict.departure, (departed.get(verdict.departure) || 0) + 1);
  },
}).then((version) => {
  console.log(`${version}: ${count} files (seed ${seed} from ${first}), ${agree} identical, ` +
    `${[...departed].map(([d, n]) => `${n} ${d}`).join(', ') || 'no departures'}`);
  for (const f of failures) console.log('FAIL ' + f);
  console.log(`${count - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
}).catch((error) => { console.error(error); process.exit(1); });

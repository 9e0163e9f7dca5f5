// The differential test against Chromium, lean enough for every test run: a few hundred small
// generated GIFs and APNGs and the WebP fixtures, each composed by tessary and decoded by
// Chromium's ImageDecoder, frame by frame. Every file must look the same in both, or differ only
// in one of the documented departures (docs/browser-departures.md), with a warning from tessary. The seeds are simply the
// first ones: any seed must pass. tools/chromium-sweep.sh runs the same comparison over any number
// of files.
'use strict';
const fs = require('fs');
const path = require('path');
const { run, runFiles } = require('./chromium-frames.cjs');

const webpFolder = path.join(__dirname, '..', 'fixtures', 'webp');
const webpFiles = fs.readdirSync(webpFolder).filter((n) => n.endsWith('.webp')).sort().map((n) => path.join(webpFolder, n));

const runs = [{ seed: 1, count: 100 }, { seed: 2, count: 100 }];
const failures = [];
let agree = 0;
let files = 0;
const departed = new Map();

async function main() {
  const report = (c, verdict) => {
    if (verdict.agree) agree++;
    else if (!verdict.departure) failures.push(`${c.name} [${c.classes.join(' ')}]: ${verdict.difference}`);
    else if (!verdict.warned) failures.push(`${c.name} [${c.classes.join(' ')}]: departure ${verdict.departure} without a warning`);
    else departed.set(verdict.departure, (departed.get(verdict.departure) || 0) + 1);
  };
  let version = '';
  for (const { seed, count } of runs) {
    files += count;
    version = await run({ tessary: process.env.TESSARY, chromium: process.env.CHROMIUM, seed, count, report });
  }
  files += webpFiles.length;
  await runFiles({ tessary: process.env.TESSARY, chromium: process.env.CHROMIUM, files: webpFiles, report });
  console.log(`${version}: ${files} files (seeds ${runs.map((r) => r.seed).join(', ')} and ${webpFiles.length} WebP files), ${agree} identical, ` +
    `${[...departed].map(([d, n]) => `${n} ${d}`).join(', ') || 'no departures'}`);
  for (const f of failures) console.log('FAIL ' + f);
  console.log(`${files - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((error) => { console.error(error); process.exit(1); });

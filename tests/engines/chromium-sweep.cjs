// The longer seeded run of the Chromium differential test, for figures: agreement and
// departures counted by class. Usage (tools/chromium-sweep.sh sets the environment):
//   node chromium-sweep.cjs SEED COUNT [FOLDER_FOR_DIFFERING_FILES]
'use strict';
const { run } = require('./chromium-frames.cjs');

const [seed = '1', count = '2000', keep] = process.argv.slice(2);
const byClass = new Map();
const totals = { cases: 0, agree: 0, departures: new Map(), failures: 0, unwarned: 0 };
const failures = [];

function tally(c, verdict) {
  totals.cases++;
  const key = verdict.agree ? 'agree' : verdict.departure ? 'departure ' + verdict.departure : 'DIFFERENT';
  if (verdict.agree) totals.agree++;
  else if (verdict.departure) totals.departures.set(verdict.departure, (totals.departures.get(verdict.departure) || 0) + 1);
  else { totals.failures++; failures.push(`${c.name} [${c.classes.join(' ')}]: ${verdict.difference}`); }
  if (!verdict.agree && verdict.departure && !verdict.warned) totals.unwarned++;
  for (const cls of c.classes.length ? c.classes : ['(none)']) {
    const row = byClass.get(cls) || new Map();
    row.set(key, (row.get(key) || 0) + 1);
    byClass.set(cls, row);
  }
}

run({ tessary: process.env.TESSARY, chromium: process.env.CHROMIUM, seed: Number(seed), count: Number(count), keep, report: tally })
  .then((version) => {
    console.log(`${version}, seed ${seed}: ${totals.cases} files, ${totals.agree} identical, ` +
      `${[...totals.departures].map(([d, n]) => `${n} ${d}`).join(', ') || 'no departures'}, ${totals.failures} unexplained` +
      (totals.unwarned ? `, ${totals.unwarned} departures without a warning` : ''));
    for (const [cls, row] of [...byClass].sort()) console.log(`  ${cls}: ${[...row].map(([k, n]) => `${n} ${k}`).join(', ')}`);
    for (const f of failures.slice(0, 60)) console.log('  ' + f);
    process.exit(totals.failures || totals.unwarned ? 1 : 0);
  })
  .catch((error) => { console.error(error); process.exit(2); });

'use strict';
// bench/report.js and bench/picture.js: RESULTS.md and its picture from
// measurements made up here, unlike the real ones so that a figure typed
// into the template shows: the goals judged against the tighter yardstick
// (raster's against its REP OUTSB loop, the other beside), raster's line fit, the template's names, the picture's bars.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { verdict, range, list, standing, rasterLines, fillTemplate, results, PICTURE } = require('../../bench/report');
const { MEASURES } = require('../../bench/measure');
const { cyclesPerFrame } = require('../../bench/fit');

const measures = ['raster', 'mousestat', 'farewell'].map((name) => ({ name, dos: `${name.slice(0, 8).toUpperCase()}.COM`, ...MEASURES[name] }));

// Raster passes a frame from cycles a pass made of `instructions` and a
// port delay of `delay` cycles a pass at 1000 cycles.
const rasterPasses = (cycles, instructions, delay = 4) => cyclesPerFrame(cycles) / (instructions + (delay * cycles) / 1000);

function setting(core, cycles, { keep = 40, farewellRef = 75 } = {}) {
  return {
    core, cycles,
    figures: {
      raster: {
        ours: rasterPasses(cycles, 14),
        ref: rasterPasses(cycles, core === 'dosbox' ? 13 : 15),
        rep: rasterPasses(cycles, core === 'dosbox' ? 15 : 12),
      },
      farewell: { ours: 60, ref: farewellRef },
      mousestat: { ours: 38, ref: 95, whole: 47.5, keep },
    },
  };
}

function measurements(opts) {
  const parts = (strings) => ({ startup: 200, console: 180, bios: 280, program: 150, strings });
  return {
    cores: ['dosboxx', 'dosbox'],
    settings: [3000, 10000, 30000].flatMap((c) => [setting('dosboxx', c, opts), setting('dosbox', c, opts)]),
    sizes: {
      programs: {
        raster: { ours: 984, parts: parts(167), ref: 421, rep: 425, whole: 900 },
        farewell: { ours: 818, parts: null, ref: 306, whole: 700 },
        mousestat: { ours: 990, parts: parts(120), ref: 349, whole: 800, keep: 810 },
      },
      messages: 40,
      limit: 992,
    },
    measures,
    fitFrames: 5,
    windowTicks: 9,
    defaultCycles: 3000,
  };
}

test('verdicts as the tables show the ratio, ranges and lists as the prose writes them', () => {
  for (const [args, want] of [
    [[1.115, 1.1, true], 'met'], [[1.1, 1.1, true], 'met'], [[1.058, 1.1, true], '3.8 % off'],
    [[0.875, 0.9, false], 'met'], [[0.95, 0.9, false], '5.6 % off'],
    [[1.0003, 1, false], 'met'], [[0.9996, 1, true], 'met'], [[0.9994, 1, true], '0.1 % off'],
  ]) assert.strictEqual(verdict(...args), want, JSON.stringify(args));
  assert.strictEqual(range([1.229, 1.064, 1.107], 2), '1.06 to 1.23');
  assert.strictEqual(range([0.8751, 0.8749], 3), '0.875');
  assert.strictEqual(list(['a']), 'a');
  assert.strictEqual(list(['a', 'b', 'c']), 'a, b and c');
});

test('a goal is judged against the tighter of its yardsticks, whichever way the figure goes', () => {
  const raster = measures.find((m) => m.name === 'raster');
  const both = { ...raster, goal: { against: ['ref', 'rep'], ratio: 1 } };
  const s = standing(both, { ours: 100, ref: 110, rep: 105 });
  assert.strictEqual(s.against, 'ref');
  assert.ok(Math.abs(s.ratio - 100 / 110) < 1e-12);
  assert.ok(Math.abs(s.ratios.rep - 100 / 105) < 1e-12, 'ours over each timed one beside');
  assert.strictEqual(standing(both, { ours: 100, ref: 90, rep: 95 }).against, 'rep');
  assert.strictEqual(standing(raster, { ours: 100, ref: 110, rep: 105 }).against, 'rep', 'raster: its REP OUTSB loop');
  const farewell = measures.find((m) => m.name === 'farewell');
  const f = standing(farewell, { ours: 50, ref: 40 });
  assert.ok(Math.abs(f.ratio - 1.25) < 1e-12, 'time ours over theirs');
  assert.ok(Math.abs(f.speed - 0.8) < 1e-12, 'speed the other way round');
});

test('raster\'s line fit parts a pass into its instructions and its port delays', () => {
  const raster = measures.find((m) => m.name === 'raster');
  const lines = rasterLines(raster, measurements().settings);
  assert.deepStrictEqual(lines.map((l) => l.core), ['dosboxx', 'dosbox']);
  const [x] = lines;
  const by = Object.fromEntries(x.loops.map((l) => [l.which, l.fit]));
  for (const [which, instructions] of [['ours', 14], ['ref', 15], ['rep', 12]]) {
    assert.ok(Math.abs(by[which].intercept - instructions) < 1e-9, `${which}: ${by[which].intercept}`);
    assert.ok(Math.abs(by[which].slope * 3000 - 12) < 1e-9, `${which}: delay ${by[which].slope * 3000}`);
  }
  assert.deepStrictEqual(rasterLines(raster, measurements().settings.slice(0, 2)), [], 'one setting a core: no line');
});

test('the template: every name filled, no name without a value, no value unused', () => {
  assert.strictEqual(fillTemplate('a {{x}} b {{y}} {{x}}', { x: 1, y: 'two' }), 'a 1 b two 1');
  assert.throws(() => fillTemplate('{{x}} {{z}}', { x: 1 }), /no value for \{\{z\}\}/);
  assert.throws(() => fillTemplate('{{x}}', { x: 1, y: 2 }), /\{\{y\}\} not in it/);
});

test('RESULTS.md: the goals\' verdicts and the prose\'s figures come from the measurements', () => {
  const md = results(measurements())['RESULTS.md'];
  const prose = md.replace(/\s*\n\s*/g, ' ');
  assert.doesNotMatch(md, /\{\{/);
  // raster at 3000: ours 14 + 12 against 12 + 12 (rep) and 15 + 12 (ref) on
  // DOSBox-X, 15 + 12 (rep) and 13 + 12 (ref) on DOSBox
  assert.ok(prose.includes(`Raster, ours over RASTREP.COM, its REP OUTSB loop: ${(24 / 26).toFixed(3)} on DOSBox-X against RASTREP.COM`
    + ` and ${(27 / 26).toFixed(3)} on DOSBox against RASTREP.COM.`), prose);
  assert.match(md, /\| DOSBox-X \| 3000 \| .* \| 7\.7 % off \(RASTREP\.COM\) \|/);
  assert.match(md, /\| DOSBox \| 3000 \| .* \| met \(RASTREP\.COM\) \|/);
  assert.match(prose, /RASTREP\.COM is the tighter at 3 of the 6 settings/);
  const behind = [3000, 10000, 30000].map((c) => `${(rasterPasses(c, 14) / rasterPasses(c, 13)).toFixed(3)} against RASTREF.COM on DOSBox at ${c}`);
  assert.ok(prose.includes(`ours is level or ahead at all but 3: ${behind[0]}, ${behind[1]} and ${behind[2]}.`), prose);
  assert.match(prose, /Farewell, ours over its loop in drawing time: 0\.800 on DOSBox-X against FAREREF\.COM/);
  assert.match(md, /\| DOSBox-X \| 3000 \| 38\.00 \| 95\.00 \| 47\.50 \| 40\.00 \| 0\.400 \| 0\.800 \| 0\.950 \| met \(MOUSKEEP\.COM\) \|/);
  assert.match(md, /\| DOSBox-X \| 10000 \| .* \| 0\.950 \|  \|$/m, 'judged at the default speed only');
  assert.match(prose, /port-delay floor under the pass, which no code can shorten: for ours 12\.0 at 3000, 40\.0 at 10000 and 120\.0 at 30000 cycles a pass on DOSBox-X/);
  assert.match(prose, /leave the files 1\.09 to 1\.24 times the whole programs by hand/);
  assert.match(prose, /Mousestat's 990 bytes hold 120 bytes of read-only data .* and 40 of the start-up refusals' messages/);
  assert.match(md, /\| mousestat \| MOUSESTA\.COM \| 990 \| .* \| 2 to spare \|/);
  assert.match(prose, /during 9 timer ticks/);
  assert.match(prose, /Mean of 5 consecutive frames/);
  const off = results(measurements({ keep: 44 }))['RESULTS.md'];
  assert.match(off, /\| DOSBox \| 3000 \| 38\.00 \| .* \| 0\.864 \| 4\.0 % off \(MOUSKEEP\.COM\) \|/);
});

test('the prose\'s lines stay within 76 columns', () => {
  for (const line of results(measurements())['RESULTS.md'].split('\n')) {
    if (!/^[|!]/.test(line)) assert.ok(line.length <= 76, `${line.length} columns: ${line}`);
  }
});

test('the picture: a bar for each program, core and setting as high as ours runs fast, the goal marked', () => {
  const files = results(measurements());
  assert.ok(files['RESULTS.md'].includes(`](${PICTURE})`));
  const svg = files[PICTURE];
  assert.match(svg, /^<svg [^>]*xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  const titles = [...svg.matchAll(/<title>([^<]*)<\/title>/g)].map((m) => m[1]);
  assert.strictEqual(titles.length, 3 * 2 * 3);
  assert.ok(titles.includes(`raster, DOSBox-X, cycles 3000: ${(24 / 26).toFixed(3)}`), titles.join('\n'));
  assert.ok(titles.includes('farewell, DOSBox-X, cycles 30000: 1.250'), 'the time the other way round');
  assert.strictEqual([...svg.matchAll(/stroke-dasharray/g)].length, 3 + 1, 'a goal line a program and the legend\'s');
  // bars stand on the axis and the faster one is the taller
  const bar = (t) => {
    const m = new RegExp(`<rect x="[\\d.]+" y="([\\d.]+)" width="\\d+" height="([\\d.]+)"[^>]*><title>${t.replace(/[.()]/g, '\\$&')}`).exec(svg);
    return { top: Number(m[1]), height: Number(m[2]) };
  };
  const slow = bar(`raster, DOSBox-X, cycles 3000: ${(24 / 26).toFixed(3)}`);
  const fast = bar('farewell, DOSBox, cycles 3000: 1.250');
  assert.ok(fast.height > slow.height);
  assert.ok(Math.abs(slow.top + slow.height - (fast.top + fast.height)) < 0.2);
});

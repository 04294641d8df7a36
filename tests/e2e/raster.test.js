'use strict';
// RASTER.COM: the title screen, the bars in colour register 0 and what a
// key leaves behind.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

// x of a pixel column in the 80th text column, blank on every row, so it
// shows colour register 0 from top to bottom.
const BLANK_X = 79 * 9 + 4;

// Blue of each scan line in the blank column; throws when a line is not
// pure blue.
function blueProfile(frame) {
  const blues = [];
  for (let y = 0; y < frame.height; y++) {
    const [r, g, b] = h.pixel(frame, BLANK_X, y);
    if (r || g) throw new Error(`scan line ${y} of the background is ${r}, ${g}, ${b}: not pure blue`);
    blues.push(b);
  }
  return blues;
}

// Distinct levels climbed by the longest rising and the longest falling
// run of scan lines.
function longestRuns(blues) {
  let best = { up: 0, down: 0 };
  for (const dir of ['up', 'down']) {
    let levels = 1;
    for (let y = 1; y < blues.length; y++) {
      const step = blues[y] - blues[y - 1];
      if (step === 0) continue;
      if ((step > 0) === (dir === 'up')) levels += 1;
      else levels = 1;
      best[dir] = Math.max(best[dir], levels);
    }
  }
  return best;
}

// The shift (in scan lines) that best lines profile b up with profile a,
// and the mean difference of blue left at that shift.
function bestShift(a, b, maxShift = 60) {
  let best = { shift: 0, diff: Infinity };
  for (let s = -maxShift; s <= maxShift; s++) {
    let sum = 0;
    let n = 0;
    for (let y = maxShift; y < a.length - maxShift; y++) {
      sum += Math.abs(a[y] - b[y + s]);
      n += 1;
    }
    const diff = sum / n;
    if (diff < best.diff || (diff === best.diff && Math.abs(s) < Math.abs(best.shift))) best = { shift: s, diff };
  }
  return best;
}

const { waitTitle } = c;

// Start-up attribute: the default light grey on black, and light grey on
// blue, where the bars are hidden behind the blue background.
for (const startup of [0x07, 0x17]) {
  c.coreTest(`title, end state and key, start-up attribute ${c.hex2(startup)}`, async (t, core) => {
    let barsSeen = null;
    const r = await h.runProgram({
      core, com: 'RASTER.COM',
      // colour register 0 not black and two lines masked before the start
      setup: [`PROBE A ${startup.toString(16)} D 2A 15 3F P 28`],
      during: async (s) => {
        await waitTitle(s);
        const f = s.frame;
        barsSeen = new Set();
        for (let y = 0; y < f.height; y++) barsSeen.add(h.pixel(f, BLANK_X, y).join(','));
        await s.key('Q'.charCodeAt(0));
      },
    });
    c.expectState(r.state, {
      exitCode: 0, picMask: 0x00, dac0: [0, 0, 0], cursor: [1, 21], key: 0x1071, videoMode: 0x03,
      screen: c.rasterScreen(startup),
    });
    c.expectVectorsKept(r.before, r.state);
    if (startup & 0x70) {
      // colour 1, blue 42 of 63 (the DOSBox core rounds it to 168 of 255)
      const one = [...barsSeen];
      assert.ok(one.length === 1 && /^0,0,1(68|70)$/.test(one[0]),
        `a blue start-up background shows ${one.slice(0, 5).join(' / ')} down the blank column, expected the one blue of colour 1`);
    } else {
      assert.ok(barsSeen.size >= 20, `the background shows ${barsSeen.size} colours from top to bottom, expected bars of 20 or more`);
    }
  });
}

c.coreTest('bars: pure blue rising and falling over many levels, standing still from frame to frame', async (t, core) => {
  // A core that keeps 5 bits of each intensity shows 32 levels of blue,
  // one that keeps 6 all 64: three quarters of them at least.
  const minLevels = (3 << h.core(core).supports.dacBits) / 4;
  await h.runProgram({
    core, com: 'RASTER.COM',
    during: async (s) => {
      await waitTitle(s);
      const frames = [];
      for (let i = 0; i < 4; i++) {
        frames.push(await s.waitFrame(() => true, { fresh: true }));
        await h.sleep(400);
      }
      const profiles = frames.map(blueProfile);
      for (const [i, p] of profiles.entries()) {
        const levels = new Set(p).size;
        assert.ok(levels >= minLevels, `frame ${i + 1}: ${levels} levels of blue down the screen, expected ${minLevels} or more`);
        const runs = longestRuns(p);
        assert.ok(runs.up >= minLevels / 2 && runs.down >= minLevels / 2,
          `frame ${i + 1}: blue rises over ${runs.up} and falls over ${runs.down} levels in a row, expected ${minLevels / 2} or more each`);
        assert.ok(p.includes(0), `frame ${i + 1}: no black scan line, expected the black end of the gradient`);
      }
      // The walk restarts at every retrace: the bands stay where they are,
      // give or take a scan line.
      for (let i = 1; i < profiles.length; i++) {
        const { shift, diff } = bestShift(profiles[0], profiles[i]);
        assert.ok(Math.abs(shift) <= 2 && diff < 6,
          `frame ${i + 1} taken ${frames[i].time - frames[0].time} ms after frame 1 has its bands ${shift} scan lines away `
          + `(mean blue difference ${diff.toFixed(1)}), expected them within 2 lines of where they were`);
      }
      await s.key(h.KEY.Space);
    },
  });
});

c.coreTest('a key waiting before the start ends it at the first retrace and stays waiting', async (t, core) => {
  const r = await h.runProgram({ core, com: 'RASTER.COM', setup: ['PROBE K 1F73'] });
  c.expectState(r.state, { exitCode: 0, picMask: 0x00, dac0: [0, 0, 0], cursor: [1, 21], key: 0x1F73, screen: c.rasterScreen() });
});

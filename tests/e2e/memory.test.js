'use strict';
// Little memory: each program started by fixtures/LOADER.ASM in a block
// of a chosen size, from the smallest DOS loads it into to the smallest it
// needs (the image, its zeroed data and the stack reserve, as the link put
// them in __memory_needed). Too small: "Not enough memory", exit code 1
// and the machine as it was, its clock running. Enough: the plain run, with
// the stack inside the block (it ends below the segment's 64 KiB).

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('../../emulator');
const c = require('./checks');

const LOADER = () => h.builtCom('LOADER.COM');
const STATE_SIZE = () => h.probeLayout().SIZE;
const hex = (n) => n.toString(16).toUpperCase().padStart(4, '0');

// DOSBox loads a .COM only into a block that holds the file, its PSP and
// 256 bytes more.
const dosMinimum = (com) => ((fs.statSync(path.join(h.DOS_BIN, com)).size + 0x10) >> 4) + 0x20;

// What the loader printed around run n (1-based): the lines from its n-th
// "LOADER: block" on, the program's own output among them.
function loaderPart(stdout, n) {
  const parts = stdout.split(/(?=LOADER: block )/).slice(1);
  return parts[n - 1] || '';
}

c.coreTest('the memory block loader gives the program a block of exactly the size asked', async (t, core) => {
  // Without this the table below would prove nothing.
  const r = await h.runSequence({
    core, runs: [0x00C0, 0x0400, 0x1000].map((size, i) => ({ com: LOADER(), args: `${hex(size)} PROBE.COM S M${i}.BIN` })),
    keepSession: true,
  });
  try {
    for (const [i, size] of [0x00C0, 0x0400, 0x1000].entries()) {
      const probe = h.parseState(await r.session.readFile(`M${i}.BIN`));
      assert.equal(hex(probe.memoryTop - probe.psp), hex(size), `the probe's block when ${hex(size)} paragraphs were asked`);
    }
  } finally {
    await r.session.close();
  }
});

for (const [name, prog] of Object.entries(c.plainRuns())) {
  c.coreTest(`${name}: refused cleanly in a block too small, runs in one just large enough`, { timeout: 180000 }, async (t, core) => {
    const { paragraphs: need, dataEnd } = c.needs(name);
    const low = dosMinimum(prog.com);
    assert.ok(low < need, `DOS loads ${prog.com} only into ${hex(low)} paragraphs or more, above its need of ${hex(need)}`);
    const sizes = [low, Math.floor((low + need) / 2), need - 1, need];
    const refused = (size) => size < need;
    const r = await h.runSequence({
      core,
      files: [prog.com],
      runs: sizes.map((size, i) => ({
        com: LOADER(),
        args: `${hex(size)} ${prog.com}`,
        during: refused(size)
          // nothing to drive: the run ends by itself, and 2 ticks later the
          // probe writes C<n>, which it cannot with the clock stopped
          ? async (s, n) => {
            try {
              await s.waitFile(`C${n}.BIN`, { timeout: 20000, minSize: STATE_SIZE() });
            } catch (e) {
              throw new Error(`${name} in a block of ${hex(size)} paragraphs: no end with the BIOS clock running within 20 s (a hang, or the clock left stopped)\n${e.message}`);
            }
          }
          : prog.drive,
        // after a run, the key that ended it let go and taken out
        after: refused(size) ? [`PROBE T 0002 S C${i + 1}.BIN`] : ['PROBE U E A 07'],
      })),
      keepSession: true,
      timeout: 150000,
    });
    try {
      for (const [i, size] of sizes.entries()) {
        const n = i + 1;
        const run = r.runs[i];
        const what = `${name} in a block of ${hex(size)} paragraphs`;
        const said = loaderPart(r.stdout, n);
        const depth = /LOADER: exit \w+ stack (\w+)/.exec(said);
        assert.ok(depth, `${what}: the loader did not report the run's end:\n${said}`);
        c.expectVectorsKept(run.before, run.state, what);
        if (refused(size)) {
          assert.match(said, /\r\nNot enough memory\r\nLOADER: exit/, `${what}: the refusal's message`);
          c.expectState(run.state, {
            exitCode: 1, videoMode: run.before.videoMode, picMask: run.before.picMask, dac0: run.before.dac0,
          }, what);
          const later = h.parseState(await r.session.readFile(`C${n}.BIN`));
          assert.ok(later.ticks > run.state.ticks, `${what}: the BIOS clock stood still after the refusal`);
        } else {
          assert.doesNotMatch(said, /Not enough memory/, `${what}: refused`);
          // the plain run's end, and the loader's line where it left the cursor
          const row = prog.want.cursor[1];
          const line = [1, row, depth[0], prog.want.screen.attrs[row - 1][0]];
          c.expectState(run.state, {
            ...prog.want, cursor: [1, row + 1], screen: c.withTexts(prog.want.screen, [line]),
          }, what);
          // the stack stayed within what the program keeps for it
          const stack = parseInt(depth[1], 16);
          const reserve = size * 16 - dataEnd;
          t.diagnostic(`${name}: runs in ${hex(size)} paragraphs; deepest stack ${stack} bytes of the ${reserve} above its data`);
          assert.ok(stack > 0 && stack <= reserve, `${what}: the stack went ${stack} bytes deep, into its data (${reserve} bytes above them)`);
        }
      }
    } finally {
      await r.session.close();
    }
  });
}

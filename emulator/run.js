'use strict';
// Runs of DOS programs between probes: a session's C: drive holds the
// programs, PROBE.COM and a batch file _RUN.BAT, which the configuration's
// autoexec runs; runSequence puts one probe before and one after each
// program:
//     @echo off
//     <setup lines, e.g. PROBE M 01 A 17>
//     PROBE S B1.BIN            machine state just before the program
//     RASTER.COM
//     PROBE S A1.BIN            state and exit code just after it
//     <lines after it, e.g. PROBE U E A 07>
//     PROBE S B2.BIN            and so on for the next program
//     PROBE T FFFF              holds until the session is closed
// A record appearing on C: is the sign that the batch got that far.

const { runConf } = require('./config');
const { probeLayout, parseState } = require('./state');
const { dosFile, builtCom } = require('./files');
const { openSession, withTimeout } = require('./session');
const { poll } = require('./wait');
const { HEADLESS_CORE } = require('./cores');

// The last line of every batch: the probe waits an hour of timer ticks, so
// the batch never ends while the session is used and the shell never
// writes its prompt. That write is where DOSBox-X's DOS acts on a
// Ctrl-Break still pending in its console device (every Ctrl+Pause leaves
// one): it runs INT 23h in a nested emulation loop that the WebAssembly
// build cannot suspend, and the core traps when that loop yields to the
// host. tests/e2e/README.md, "Ctrl-Break on DOSBox-X", has the details.
const HOLD = 'PROBE T FFFF';

// The lines of _RUN.BAT for `runs` ([{ path, args, probe, after }], path
// the program's DOS name) between `setup` and `finish` lines, and the hold.
function sequenceBatch({ setup = [], runs, finish = [] }) {
  const batch = ['@echo off', ...setup];
  runs.forEach((r, i) => {
    const n = i + 1;
    const probe = (r.probe || '@').replace('@', `S B${n}.BIN`);
    batch.push(`PROBE ${probe}`, commandLine(r), `PROBE S A${n}.BIN`, ...(r.after || []));
  });
  return [...batch, ...finish, HOLD];
}

const commandLine = (r) => `${r.path}${r.args ? ` ${r.args}` : ''}`;

// _RUN.BAT's bytes: DOS lines end in CR LF.
const batchFile = (lines) => ({ path: '_RUN.BAT', contents: Uint8Array.from(Buffer.from(`${lines.join('\r\n')}\r\n`, 'latin1')) });

let sessionCounter = 0;

// Starts a session. `batch` is the list of lines of _RUN.BAT; `files` are
// dosFile() specs (PROBE.COM is always there).
// `machine`, `memsize`, `cputype` and `cycles` (a number: fixed that many)
// set the configuration's parameters; `conf` adds or changes sections.
async function startSession({
  core = HEADLESS_CORE, batch, files = [], mouse = true, machine, memsize, cputype, cycles, conf, label,
} = {}) {
  const init = [
    runConf({ core, mouse, machine, memsize, cputype, cycles, conf }),
    dosFile(builtCom('PROBE.COM')),
    ...files.map(dosFile),
    batchFile(batch),
  ];
  sessionCounter += 1;
  return openSession(core, init, label || `session ${sessionCounter}`);
}

// Waits for the state record that PROBE S wrote to `name` on the C: drive
// of session `s`.
async function waitState(s, name = 'STATE.BIN', { timeout = 20000 } = {}) {
  return poll(async (left) => {
    const data = await s.waitFile(name, { timeout: left, minSize: probeLayout().SIZE });
    return parseState(data, { partialOk: true });
  }, { timeout, every: 40, fail: `${s.label}: ${name} stayed incomplete` });
}

// Runs programs one after the other in one session, each between two
// probes, and returns what each left behind. Options:
//   core      a core's id (cores.json; default its headless one)
//   setup     batch lines before the first run, e.g. ['PROBE M 01 A 17']
//   runs      [{ com, args, probe, during, after }]:
//     com     program: a name in DOS_BIN (e.g. 'RASTER.COM'), a path, or
//             { path, contents }
//     args    its command tail
//     probe   arguments of the probe run just before it; '@' stands for the
//             state record (S B<n>.BIN), e.g. 'P 02 @ T 0024'; default '@'
//     during  async (session, n) => ...: drives the running program (wait
//             for screens, press keys, move the mouse); called once the
//             probe before it has written its record
//     after   batch lines after its closing record (A<n>.BIN)
//   finish    batch lines after the last run
//   files     more files for C:
//   mouse     false: no mouse driver (DOSBox-X only)
//   machine, memsize, cputype, cycles, conf  see startSession
//   timeout   ms for the whole session (default 40000)
//   keepSession  true: the session stays open in result.session
// Result: { runs: [{ before, state, exitCode, frame }], stdout, elapsed }.
async function runSequence({
  core = HEADLESS_CORE, setup = [], runs, finish = [], files = [], mouse = true,
  machine, memsize, cputype, cycles, conf, timeout = 40000, keepSession = false, label,
} = {}) {
  const t0 = Date.now();
  const progs = new Map();
  const lines = runs.map((r) => {
    const prog = dosFile(r.com);
    progs.set(prog.path, prog);
    return { ...r, path: prog.path };
  });
  const batch = sequenceBatch({ setup, runs: lines, finish });
  const name = label || lines.map(commandLine).join(', ');
  const s = await startSession({
    core, mouse, machine, memsize, cputype, cycles, conf, label: name, files: [...progs.values(), ...files], batch,
  });
  const left = () => Math.max(t0 + timeout - Date.now(), 1);
  const results = [];
  try {
    for (let i = 0; i < runs.length; i++) {
      const n = i + 1;
      const before = await waitState(s, `B${n}.BIN`, { timeout: left() });
      if (runs[i].during) {
        // The last frame may still be the screen before the record: the
        // last run's, or one the probe was clearing, since the emulator
        // draws at the next retrace. The frames that come after the record
        // was read were drawn after it was written: the program is driven
        // on those alone.
        s.frame = null;
        await withTimeout(Promise.resolve(runs[i].during(s, n)), left(), `${name}: driving run ${n}`);
      }
      const frame = s.frame;
      const state = await waitState(s, `A${n}.BIN`, { timeout: left() });
      results.push({ before, state, exitCode: state.exitCode, frame });
    }
    const result = { runs: results, stdout: s.stdout, elapsed: Date.now() - t0 };
    if (keepSession) result.session = s;
    return result;
  } catch (e) {
    const png = s.saveFrame(`${name}-${s.core}-${Date.now()}`);
    if (png) e.message += `\nlast frame: ${png}`;
    if (s.stdout.trim()) e.message += `\nconsole output:\n${s.stdout.slice(-800)}`;
    // the runs that did end, for a caller that can tell more from them
    e.partial = results;
    await s.close();
    throw e;
  } finally {
    if (!keepSession) await s.close();
  }
}

// One program between two probes: runSequence with a single run. Takes
// the options of runSequence and of one run (com, args, probe, during,
// after) and returns { exitCode, state, before, frame, stdout, elapsed }.
async function runProgram(opts = {}) {
  const { com, args, probe, during, after, ...rest } = opts;
  const r = await runSequence({ ...rest, runs: [{ com, args, probe, during, after }] });
  return { ...r.runs[0], stdout: r.stdout, elapsed: r.elapsed, session: r.session };
}


module.exports = { sequenceBatch, batchFile, startSession, waitState, runSequence, runProgram };

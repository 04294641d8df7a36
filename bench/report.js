'use strict';
// bench/RESULTS.md from the measurements (measure.js): the tables, the
// goals and the prose around them. Every figure in it is computed here from
// a measurement or from the constants the measuring uses.

const { FRAME_HZ, LINES, PASSES_PER_ENTRY, cyclesPerFrame } = require('./fit');

const CORE_NAMES = { dosboxx: 'DOSBox-X', dosbox: 'DOSBox' };

// The goals: raster at least RASTER_GOAL times its yardstick's DAC writes a
// frame, farewell at most FAREWELL_GOAL times its time; every .COM at most
// SIZE_GOAL bytes; mousestat at least MOUSE_GOAL times the passes of the
// whole-program assembly version that keeps every register as ours does,
// at cycles MOUSE_GOAL_CYCLES.
const GOALS = { raster: 1.1, farewell: 0.9, size: 1024, mouse: 0.9, mouseCycles: 3000 };

const fmt = (x, d = 0) => x.toLocaleString('en-US', { minimumFractionDigits: d, maximumFractionDigits: d });

// "met", or how far off the goal a ratio is, in per cent of the goal.
function verdict(ratio, goal, atLeast) {
  const met = atLeast ? ratio >= goal : ratio <= goal;
  return met ? 'met' : `${fmt(Math.abs(ratio / goal - 1) * 100, 1)} % off`;
}

// "a" or "a to b" of numbers formatted alike, lowest first.
function range(xs, d) {
  const [lo, hi] = [Math.min(...xs), Math.max(...xs)].map((x) => fmt(x, d));
  return lo === hi ? lo : `${lo} to ${hi}`;
}

// "a, b and c"
function list(items) {
  return items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

const ratios = (s) => ({
  raster: s.raster.ours.dacWritesPerFrame / s.raster.ref.dacWritesPerFrame,
  farewell: s.farewell.ours / s.farewell.ref,
  mouse: s.mousestat.ours / s.mousestat.ref,
  mouseWhole: s.mousestat.ours / s.mousestat.whole,
  mouseKeep: s.mousestat.ours / s.mousestat.keep,
});

const row = (cells) => `| ${cells.join(' | ')} |`;
const rule = (aligns) => `|${aligns.split('').map((a) => (a === 'r' ? '---:' : '---')).join('|')}|`;
const where = (s) => [CORE_NAMES[s.core], s.cycles];

function loopsTable(settings) {
  const lines = [
    row(['emulator', 'cycles', 'raster DAC writes/frame: ours', 'ref', 'ours/ref', 'farewell frames to draw: ours', 'ref', 'ours/ref',
      'mousestat passes/frame: ours', 'ref', 'ours/ref']),
    rule('lrrrrrrrrrr'),
  ];
  for (const s of settings) {
    const r = ratios(s);
    lines.push(row([...where(s), fmt(s.raster.ours.dacWritesPerFrame), fmt(s.raster.ref.dacWritesPerFrame), fmt(r.raster, 3),
      fmt(s.farewell.ours, 1), fmt(s.farewell.ref, 1), fmt(r.farewell, 3),
      fmt(s.mousestat.ours, 2), fmt(s.mousestat.ref, 2), fmt(r.mouse, 3)]));
  }
  return lines;
}

function sizesTable(sizes, ours, yardsticks) {
  const lines = [row(['program', 'ours', 'bytes', 'reference', 'bytes']), rule('llrlr')];
  for (const [name, s] of Object.entries(sizes)) lines.push(row([name, ours[name], fmt(s.ours), yardsticks[name].ref, fmt(s.ref)]));
  return lines;
}

function loopGoalsTable(settings) {
  const lines = [
    row(['emulator', 'cycles', 'raster ours/ref', `goal >= ${fmt(GOALS.raster, 2)}`, 'farewell ours/ref', `goal <= ${fmt(GOALS.farewell, 2)}`]),
    rule('lrrlrl'),
  ];
  for (const s of settings) {
    const r = ratios(s);
    lines.push(row([...where(s), fmt(r.raster, 3), verdict(r.raster, GOALS.raster, true),
      fmt(r.farewell, 3), verdict(r.farewell, GOALS.farewell, false)]));
  }
  return lines;
}

function wholeSizesTable(sizes) {
  const lines = [
    row(['program', 'ours: bytes', 'startup', 'console', 'BIOS layer', 'program', 'strings', 'whole-program assembly: bytes',
      'ours/assembly', `goal <= ${fmt(GOALS.size)}`]),
    rule('lrrrrrrrrl'),
  ];
  for (const [name, s] of Object.entries(sizes)) {
    const p = s.parts;
    const by = p ? [p.startup, p.console, p.bios, p.program, p.strings].map((x) => fmt(x)) : ['-', '-', '-', '-', '-'];
    const over = s.ours - GOALS.size;
    lines.push(row([name, fmt(s.ours), ...by, fmt(s.whole), fmt(s.ours / s.whole, 3), over <= 0 ? 'met' : `${fmt(over)} bytes over`]));
  }
  return lines;
}

function mouseTable(settings) {
  const lines = [
    row(['emulator', 'cycles', 'mousestat passes/frame: ours', 'assembly keeping DS and FS', 'ours/that',
      'assembly keeping every register', 'ours/that', `goal >= ${fmt(GOALS.mouse, 2)} at ${GOALS.mouseCycles}, against the like one`]),
    rule('lrrrrrrl'),
  ];
  for (const s of settings) {
    const r = ratios(s);
    lines.push(row([...where(s), fmt(s.mousestat.ours, 2), fmt(s.mousestat.whole, 2), fmt(r.mouseWhole, 3),
      fmt(s.mousestat.keep, 2), fmt(r.mouseKeep, 3), s.cycles === GOALS.mouseCycles ? verdict(r.mouseKeep, GOALS.mouse, true) : '']));
  }
  return lines;
}

// Emulated instructions a pass of each, at a setting: a frame's over the
// passes a frame.
const perPass = (s, passes) => cyclesPerFrame(s.cycles) / passes;

// The raster prose: the cycles a pass of ours and of the reference at each
// setting of the first emulator, and what the goal leaves a pass there.
function rasterGap(settings) {
  const first = settings.filter((s) => s.core === settings[0].core);
  const at = first.map((s) => {
    const ours = perPass(s, s.raster.ours.dacWritesPerFrame);
    const ref = perPass(s, s.raster.ref.dacWritesPerFrame);
    return `at ${s.cycles} ours ${fmt(ours, 1)} and the reference ${fmt(ref, 1)} where the goal asks for ${fmt(ref / GOALS.raster, 1)}`;
  });
  return `on ${CORE_NAMES[first[0].core]} a pass takes, in emulated cycles, ${list(at)}`;
}

// The size prose: which programs meet the size goal and with how many bytes
// to spare at the least.
function sizeGoalText(sizes) {
  const entries = Object.entries(sizes);
  const met = entries.filter(([, s]) => s.ours <= GOALS.size);
  if (!met.length) return 'The size goal is met by none';
  const [tightName, tight] = met.reduce((a, b) => (b[1].ours > a[1].ours ? b : a));
  const spare = GOALS.size - tight.ours;
  const who = met.length === entries.length ? 'every program' : list(met.map(([n]) => n));
  return `The size goal is met by ${who}, ${tightName} with ${spare ? `${fmt(spare)} bytes` : 'no byte'} to spare`;
}

// The mousestat prose: the instructions a pass at the goal's setting on
// each emulator.
function mouseGapText(settings) {
  const at = settings.filter((s) => s.cycles === GOALS.mouseCycles);
  if (!at.length) return '';
  const each = at.map((s) => {
    const { ours, keep, whole } = s.mousestat;
    return `${list([ours, keep, whole].map((p) => fmt(perPass(s, p))))} on ${CORE_NAMES[s.core]}`;
  });
  return `at cycles ${GOALS.mouseCycles} a frame is ${fmt(cyclesPerFrame(GOALS.mouseCycles))} instructions, and a pass of ours, `
    + `of the assembly version keeping every register and of the one keeping DS and FS takes about ${list(each)}`;
}

// The prose (paragraphs and "- " items, not the tables and the title)
// filled anew to WIDTH columns, the figures put in having changed the
// lengths of its lines.
const WIDTH = 76;
function fillLines(text, first, rest) {
  const lines = [];
  let line = first;
  let empty = true;
  for (const w of text.split(/\s+/).filter(Boolean)) {
    if (!empty && line.length + 1 + w.length > WIDTH) {
      lines.push(line);
      line = rest;
      empty = true;
    }
    line += `${empty ? '' : ' '}${w}`;
    empty = false;
  }
  return [...lines, line].join('\n');
}
function fill(md) {
  return md.split('\n\n').map((block) => {
    if (/^[|#!]/.test(block)) return block;
    if (!block.startsWith('- ')) return fillLines(block, '', '');
    return block.split(/\n(?=- )/).map((item) => fillLines(item.slice(2), '- ', '  ')).join('\n');
  }).join('\n\n');
}

// The whole of RESULTS.md. `m`: { cores, settings, sizes, ours, yardsticks,
// fitFrames, windowTicks } (bench.js).
function resultsMarkdown(m) {
  const { settings } = m;
  const sizes = m.sizes.programs;
  const all = settings.map(ratios);
  const wholeRatios = Object.values(sizes).map((s) => s.ours / s.whole);
  const ms = sizes.mousestat;
  const tables = [
    ...loopsTable(settings), '', ...sizesTable(sizes, m.ours, m.yardsticks), '', ...loopGoalsTable(settings), '',
    ...wholeSizesTable(sizes), '', ...mouseTable(settings),
  ].join('\n');
  return fill(`# Benchmarks against hand-written assembly

Written by \`bench/bench.sh\` (also \`./run.sh --bench\`); do not edit by hand.
Emulators: ${list(m.cores.map((c) => CORE_NAMES[c]))} of the npm package \`emulators\`, \`core=normal\`,
\`cycles=fixed N\` (N instructions an emulated millisecond), \`machine=vgaonly\`.
Each row is one emulator session running our program and the reference one
after the other, so both see the same machine. All figures are in emulated
time and repeat from run to run and from host to host, give or take a pass
at the edge of a counting window (each program starts at the emulated
moment the host's key press ended the one before it).

${tables}

- raster: DAC writes (passes) per frame. The blue level of colour register 0
  on each visible scan line gives the gradient entry shown there; a
  straight-line fit of entry against line number gives entries per line,
  times ${PASSES_PER_ENTRY} passes an entry gives passes per line, times ${LINES} lines a frame.
  Higher is better. Median of ${m.fitFrames} consecutive frames (of those that came,
  when the screen stood still).
- farewell: emulated time from the end of the mode 13h set to the start of
  the mode 03h set, with a key already waiting so that the key wait ends at
  once: the seeding, the pixels and one key test. PIT counts turned into
  frames of 1/${fmt(FRAME_HZ, 3)} s. Lower is better.
- mousestat: calls of INT 33h function 3 (one a pass) during ${m.windowTicks} timer ticks,
  per frame. The reference stores its rows straight into text memory;
  ours goes through the console (BIOS cursor, line ends, break check).
  Higher is better; ours/ref is ${range(all.map((r) => r.mouse), 3)}.
- Goals: raster at least ${fmt(GOALS.raster, 2)} times the reference's DAC writes a frame,
  farewell at most ${fmt(GOALS.farewell, 2)} times its time. What stands in raster's way at
  higher cycles: every pass makes its port accesses (OUTs to the DAC, the
  IN of the input status), and the emulators charge each a delay in
  emulated time beside its instruction, which grows with the cycles
  setting and which no code can shorten, so the share of a pass that
  instructions can win shrinks: ${rasterGap(settings)}.
  Farewell makes no port access in its loop: its ratio, that of the
  instructions a pixel, is ${range(all.map((r) => r.farewell), 3)} over the settings.
- The DOSBox core keeps half the blue levels (it stores colours as RGB565):
  there each level read stands for two entries, and the fit takes the
  middle of the two.
- The references are in \`bench/*.asm\` (nasm); \`bench/benchrun.asm\` is the
  measuring wrapper.
- Whole programs: \`bench/whole/*.asm\` is each program written by hand
  with everything it does, platform included (\`bench/whole/platform.inc\`:
  the 386 and memory checks, the mode and page set-up, window and
  attribute, clear, place cursor with its bounds, write with wrap and
  scroll, line end, the break hook, its report and restore, the mouse
  vector check). The texts are the same bytes as ours. Ours by part
  (\`node bench/parts.js\`): startup is process start and end, the break
  hook and the runtime routines; console the text console and its break
  handling; BIOS layer the BIOS, DOS and driver calls with the vector
  check, the seeding and the mode set; program the program's own code and
  data; strings the read-only data. The mousestat figures are the same
  count of INT 33h function 3 calls as above, the assembly version doing
  the same console calls a pass (place cursor, texts and numbers, a line
  end after each row), in two builds of one source: one keeping DS and FS
  over each BIOS and driver call, all it relies on (${fmt(ms.whole)} bytes), and one
  keeping every register there as ours does, through one routine for each
  interrupt (${fmt(ms.keep)} bytes): the like work, which the goal is stated against.
- Goals: every .COM at most ${fmt(GOALS.size)} bytes; mousestat at least ${fmt(GOALS.mouse, 2)} times the
  passes of the assembly version keeping every register, at cycles ${GOALS.mouseCycles}.
  ${sizeGoalText(sizes)}: g++ -m16 writes 32-bit code, so every 32-bit
  operation carries an operand-size prefix (and every address through a
  register an address-size one), every pointer or constant argument is a
  MOV of a 32-bit immediate or a PUSH and POP, every 16-bit argument is
  widened to 32 bits at each call, and a function that uses ESI or EBP
  keeps it with PUSHes of the whole register; LTO, -Oz, the 16-bit calls
  and returns (cmake/as16), EBX and EDI call-clobbered and the platform's
  own asm where the compiler does poorly leave the files ${range(wholeRatios, 2)}
  times the hand-written ones. Mousestat's ${fmt(ms.ours)} bytes hold ${ms.parts ? fmt(ms.parts.strings) : '-'} bytes of
  read-only data (its texts, the same in both) and ${fmt(m.sizes.messages)} of the start-up
  refusals' messages; what is left over is a prefix here and a 32-bit
  constant there, spread over the whole program, not one routine. What
  parts mousestat's passes from those of the assembly version keeping DS
  and FS alone: every BIOS and driver call of a pass (the cursor sets, the
  INT 33h) goes through a routine that keeps every register whatever the
  handler changes, with the console's
  functions keeping ESI on entry and exit and reading the cursor and the
  window anew at each write and line end: ${mouseGapText(settings)}.
`);
}

module.exports = { CORE_NAMES, GOALS, fmt, verdict, range, list, resultsMarkdown };

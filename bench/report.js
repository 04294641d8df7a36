'use strict';
// bench/RESULTS.md and its picture from the measurements (measure.js): the
// figures, the goals' verdicts and raster's line fit are computed here, the
// tables written here, and the prose is bench/RESULTS.template.md with
// each {{name}} filled in. Every figure in the file comes from a
// measurement or from a constant the measuring uses.

const fs = require('fs');
const path = require('path');
const { FRAME_HZ, LINES, PASSES_PER_ENTRY, cyclesPerFrame, lineFit } = require('./fit');
const { ratioPicture } = require('./picture');

const TEMPLATE = path.join(__dirname, 'RESULTS.template.md');
const PICTURE = 'ratios.svg';

const { coreName } = require('../emulator/cores');

const fmt = (x, d = 0) => x.toLocaleString('en-US', { minimumFractionDigits: d, maximumFractionDigits: d });

// "met", or how far off the goal a ratio is, in per cent of the goal. The
// ratio is judged as the tables show it, to three places: level there is
// level within what the measuring resolves.
function verdict(ratio, goal, atLeast) {
  const shown = Number(ratio.toFixed(3));
  const met = atLeast ? shown >= goal : shown <= goal;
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

// A program's standing at a setting: ours/yardstick for each timed one
// (`ratios`, in the figure's own terms), the yardstick the goal is judged
// against there (the tighter of its `against`), ours/that, and `speed`:
// how many times faster ours runs than that one (above 1 ahead, whichever
// way the figure goes).
function standing(measure, figures) {
  const ratios = Object.fromEntries(measure.timed.map((y) => [y, figures.ours / figures[y]]));
  const better = (a, b) => (measure.higher ? figures[a] >= figures[b] : figures[a] <= figures[b]);
  const against = measure.goal.against.reduce((a, b) => (better(a, b) ? a : b));
  const ratio = ratios[against];
  return { ratios, against, ratio, speed: measure.higher ? ratio : 1 / ratio };
}

const row = (cells) => `| ${cells.join(' | ')} |`;
const rule = (aligns) => `|${aligns.split('').map((a) => (a === 'r' ? '---:' : '---')).join('|')}|`;
const figureDigits = { R: 0, F: 1, M: 2 };

// One table per program: its figure for ours and each timed yardstick,
// ours over each, and the goal's verdict at the default speed.
function programTable(measure, settings, defaultCycles) {
  const { name, timed, goal, higher } = measure;
  const files = timed.map((y) => measure.yardsticks[y]);
  const lines = [
    row(['emulator', 'cycles', `${name} ${measure.figure}: ours`, ...files, ...files.map((f) => `ours/${f}`),
      `goal ${higher ? '>=' : '<='} ${fmt(goal.ratio, 2)} at ${defaultCycles}`]),
    rule(`lr${'r'.repeat(1 + 2 * timed.length)}l`),
  ];
  for (const s of settings) {
    const f = s.figures[name];
    const st = standing(measure, f);
    const d = figureDigits[measure.kind];
    lines.push(row([coreName(s.core), s.cycles, fmt(f.ours, d), ...timed.map((y) => fmt(f[y], d)),
      ...timed.map((y) => fmt(st.ratios[y], 3)),
      s.cycles === defaultCycles ? `${verdict(st.ratio, goal.ratio, higher)} (${measure.yardsticks[st.against]})` : '']));
  }
  return lines.join('\n');
}

// Emulated cycles a pass: a frame's over the passes a frame.
const perPass = (cycles, passes) => cyclesPerFrame(cycles) / passes;

// Raster's line fit: for each core and each loop, the cycles a pass against
// the cycles setting, a straight line. The port accesses cost emulated time
// (a fixed delay each), which grows with the setting; the instructions cost
// a cycle each whatever it is. So the line's value at 0 is what the
// instructions of a pass cost, and its slope times a setting the port
// delays of a pass there: the floor no code goes below. { core, loops:
// [{ which, file, fit, points }] } for each core with two settings or more.
function rasterLines(measure, settings) {
  const out = [];
  for (const core of [...new Set(settings.map((s) => s.core))]) {
    const at = settings.filter((s) => s.core === core);
    if (at.length < 2) continue;
    const loops = ['ours', ...measure.timed].map((which) => {
      const points = at.map((s) => [s.cycles, perPass(s.cycles, s.figures[measure.name][which])]);
      return { which, file: which === 'ours' ? measure.dos : measure.yardsticks[which], fit: lineFit(points), points };
    });
    out.push({ core, loops, cycles: at.map((s) => s.cycles) });
  }
  return out;
}

function rasterLinesTable(lines) {
  if (!lines.length) return '(one cycles setting: no line to fit)';
  const cycles = lines[0].cycles;
  const out = [
    row(['emulator', 'loop', 'instructions: cycles a pass', ...cycles.map((c) => `port delays a pass at ${c}`),
      ...cycles.map((c) => `measured at ${c}`), 'rms']),
    rule(`ll${'r'.repeat(2 + 2 * cycles.length)}`),
  ];
  for (const { core, loops } of lines) {
    for (const l of loops) {
      out.push(row([coreName(core), l.file, fmt(l.fit.intercept, 2), ...cycles.map((c) => fmt(l.fit.slope * c, 1)),
        ...l.points.map(([, y]) => fmt(y, 2)), fmt(l.fit.rms, 2)]));
    }
  }
  return out.join('\n');
}

// Bytes of ours by part and of each yardstick, and the build's limit.
function sizesTable(measures, sizes) {
  const yardsticks = [...new Set(measures.flatMap((m) => Object.keys(m.yardsticks)))];
  const lines = [
    row(['program', 'ours', 'bytes', 'startup', 'console', 'BIOS layer', 'program', 'strings', 'yardsticks: bytes',
      'ours/whole by hand', `limit ${fmt(sizes.limit)}`]),
    rule('llrrrrrrlrl'),
  ];
  for (const m of measures) {
    const s = sizes.programs[m.name];
    const p = s.parts;
    const by = p ? [p.startup, p.console, p.bios, p.program, p.strings].map((x) => fmt(x)) : ['-', '-', '-', '-', '-'];
    const theirs = yardsticks.filter((y) => m.yardsticks[y]).map((y) => `${m.yardsticks[y]} ${fmt(s[y])}`).join(', ');
    const spare = sizes.limit - s.ours;
    lines.push(row([m.name, m.dos, fmt(s.ours), ...by, theirs, fmt(s.ours / s.whole, 3),
      spare >= 0 ? `${fmt(spare)} to spare` : `${fmt(-spare)} over`]));
  }
  return lines.join('\n');
}

// The prose filled anew to WIDTH columns (paragraphs and "- " items; not
// the tables, headings and pictures), the figures put in having changed the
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

// The template with each {{name}} replaced by values[name]; a name without
// a value, or a value the template does not use, is an error.
function fillTemplate(template, values) {
  const used = new Set();
  const out = template.replace(/\{\{(\w+)\}\}/g, (_, name) => {
    if (!(name in values)) throw new Error(`RESULTS template: no value for {{${name}}}`);
    used.add(name);
    return String(values[name]);
  });
  const unused = Object.keys(values).filter((n) => !used.has(n));
  if (unused.length) throw new Error(`RESULTS template: ${unused.map((n) => `{{${n}}}`).join(', ')} not in it`);
  return out;
}

// Everything the bench writes: { 'RESULTS.md': text, 'ratios.svg': text }.
// `m`: { cores, settings, sizes, measures, fitFrames, windowTicks,
// defaultCycles } (bench.js).
function results(m, template = fs.readFileSync(TEMPLATE, 'utf8')) {
  const { settings, measures, defaultCycles } = m;
  const byName = Object.fromEntries(measures.map((x) => [x.name, x]));
  const standings = settings.map((s) => ({
    core: s.core, cycles: s.cycles,
    of: Object.fromEntries(measures.map((x) => [x.name, standing(x, s.figures[x.name])])),
  }));
  const atDefault = standings.filter((s) => s.cycles === defaultCycles);
  const goalText = (name) => {
    const x = byName[name];
    const each = atDefault.map((s) => `${fmt(s.of[name].ratio, 3)} on ${coreName(s.core)} against ${x.yardsticks[s.of[name].against]}`);
    return list(each);
  };
  const raster = byName.raster;
  // Raster's loops not judged against: at how many settings the goal's is
  // the tighter, and where ours is behind one of the others (in the terms
  // of the verdicts: level is level to three places).
  const others = raster.timed.filter((y) => !raster.goal.against.includes(y));
  const goalTighter = standings.filter((s) => {
    const f = settings.find((x) => x.core === s.core && x.cycles === s.cycles).figures.raster;
    return others.every((y) => f[s.of.raster.against] >= f[y]);
  }).length;
  const behind = standings.flatMap((s) => others
    .filter((y) => verdict(s.of.raster.ratios[y], 1, true) !== 'met')
    .map((y) => `${fmt(s.of.raster.ratios[y], 3)} against ${raster.yardsticks[y]} on ${coreName(s.core)} at ${s.cycles}`));
  const lines = rasterLines(raster, settings);
  const firstLines = lines[0];
  const delayAt = (l, c) => l.fit.slope * c;
  const sizes = m.sizes;
  const wholeRatios = measures.map((x) => sizes.programs[x.name].ours / sizes.programs[x.name].whole);
  const mouse = sizes.programs.mousestat;
  const values = {
    cores: list(m.cores.map(coreName)),
    cycles: list(m.cores.length ? [...new Set(settings.map((s) => s.cycles))].map((c) => fmt(c)) : []),
    default_cycles: defaultCycles,
    picture: PICTURE,
    tables: measures.map((x) => programTable(x, settings, defaultCycles)).join('\n\n'),
    raster_goal: goalText('raster'),
    raster_tighter: `${goalTighter} of the ${standings.length}`,
    raster_level: behind.length ? `at all but ${behind.length === 1 ? 'one' : behind.length}: ${list(behind)}` : 'at every one',
    farewell_goal: goalText('farewell'),
    mousestat_goal: goalText('mousestat'),
    raster_lines: rasterLinesTable(lines),
    raster_floor: firstLines
      ? `${list(firstLines.cycles.map((c) => `${fmt(delayAt(firstLines.loops[0], c), 1)} at ${c}`))} cycles a pass on ${coreName(firstLines.core)}`
      : 'not fitted (one setting)',
    floor_share: firstLines ? list(lines.map(({ core, loops, cycles }) => {
      const top = Math.max(...cycles);
      const [, measuredTop] = loops[0].points.find(([c]) => c === top);
      return `on ${coreName(core)} at ${top} the floor is ${fmt((delayAt(loops[0], top) / measuredTop) * 100)} % of a pass of ours`;
    })) : 'one setting, no floor fitted',
    raster_instructions: firstLines
      ? list(firstLines.loops.map((l) => `${fmt(l.fit.intercept, 1)} for ${l.file}`)) : 'not fitted',
    passes_per_entry: PASSES_PER_ENTRY,
    lines: LINES,
    fit_frames: m.fitFrames,
    frame_hz: fmt(FRAME_HZ, 3),
    window_ticks: m.windowTicks,
    farewell_range: range(standings.map((s) => s.of.farewell.ratio), 3),
    sizes: sizesTable(measures, sizes),
    whole_range: range(wholeRatios, 2),
    mouse_strings: mouse.parts ? fmt(mouse.parts.strings) : '-',
    mouse_bytes: fmt(mouse.ours),
    messages: fmt(sizes.messages),
    mouse_whole: fmt(mouse.whole),
    mouse_keep: fmt(mouse.keep),
    mouse_pass: list(atDefault.map((s) => {
      const f = settings.find((x) => x.core === s.core && x.cycles === s.cycles).figures.mousestat;
      return `${list(['ours', 'keep', 'whole'].map((w) => fmt(perPass(s.cycles, f[w]))))} on ${coreName(s.core)}`;
    })),
    frame_instructions: fmt(cyclesPerFrame(defaultCycles)),
  };
  const md = fill(fillTemplate(template, values));
  const bars = measures.map((x) => ({
    name: x.name,
    goal: x.higher ? x.goal.ratio : 1 / x.goal.ratio,
    bars: standings.map((s) => ({ core: coreName(s.core), cycles: s.cycles, speed: s.of[x.name].speed })),
  }));
  return { 'RESULTS.md': md, [PICTURE]: ratioPicture(bars, defaultCycles) };
}

module.exports = { fmt, verdict, range, list, standing, rasterLines, fillTemplate, fill, results, PICTURE };

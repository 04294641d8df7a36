'use strict';
// The bench's picture (an SVG): for each program a group of bars, one for
// each core and cycles setting, each as high as ours runs fast against the
// yardstick its goal is judged against (1 level, above 1 ours ahead), on a
// scale with its line at 1 and a mark at the program's goal.

const LEGEND = 560;            // the legend's width, at the least
const HEIGHT = 330;
const TOP = 40;
const BOTTOM = 270;            // the axis, where the scale starts
const LEFT = 60;
const BAR = 22;
const GAP = 6;                 // between bars of one core
const CORE_GAP = 14;           // between the cores of one program
const COLOURS = ['#2b6cb0', '#c05621', '#2f855a', '#6b46c1'];

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const num = (x) => Number(x.toFixed(1));

// The scale: from `lo` to `hi` (speeds), ticks every 0.05 or 0.1.
function scale(groups) {
  const speeds = groups.flatMap((g) => [g.goal, ...g.bars.map((b) => b.speed)]);
  const lo = Math.max(0, Math.floor((Math.min(1, ...speeds) - 0.05) * 20) / 20);
  const hi = Math.ceil((Math.max(1, ...speeds) + 0.02) * 20) / 20;
  const step = hi - lo > 0.5 ? 0.1 : 0.05;
  const y = (v) => BOTTOM - ((v - lo) / (hi - lo)) * (BOTTOM - TOP);
  return { lo, hi, step, y };
}

// groups: [{ name, goal, bars: [{ core, cycles, speed }] }]; the bars of one
// core side by side in the order given, the default speed's labelled.
function ratioPicture(groups, defaultCycles) {
  const { lo, hi, step, y } = scale(groups);
  const cores = [...new Set(groups.flatMap((g) => g.bars.map((b) => b.core)))];
  const barsWide = groups.reduce((w, g) => w + g.bars.length * (BAR + GAP) + cores.length * CORE_GAP + 24, 0);
  const WIDTH = Math.max(LEGEND, LEFT + 16 + barsWide);
  const out = [];
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${WIDTH}" height="${HEIGHT}" viewBox="0 0 ${WIDTH} ${HEIGHT}" font-family="sans-serif" font-size="12">`);
  out.push(`<rect width="${WIDTH}" height="${HEIGHT}" fill="#ffffff"/>`);
  out.push(`<text x="${LEFT}" y="20" font-size="14">How fast ours runs against the yardstick of its goal (1 = level, higher: ours ahead)</text>`);
  for (let v = lo; v <= hi + 1e-9; v += step) {
    const yy = num(y(v));
    out.push(`<line x1="${LEFT}" y1="${yy}" x2="${WIDTH - 10}" y2="${yy}" stroke="#e2e8f0"/>`);
    out.push(`<text x="${LEFT - 6}" y="${yy + 4}" text-anchor="end">${v.toFixed(2)}</text>`);
  }
  let x = LEFT + 16;
  for (const g of groups) {
    const start = x;
    for (const [ci, core] of cores.entries()) {
      for (const b of g.bars.filter((bb) => bb.core === core)) {
        const top = num(y(Math.max(lo, b.speed)));
        out.push(`<rect x="${x}" y="${top}" width="${BAR}" height="${num(BOTTOM - top)}" fill="${COLOURS[ci % COLOURS.length]}"`
          + ` fill-opacity="${b.cycles === defaultCycles ? 1 : 0.55}"><title>${esc(`${g.name}, ${core}, cycles ${b.cycles}: ${b.speed.toFixed(3)}`)}</title></rect>`);
        out.push(`<text x="${x + BAR / 2}" y="${top - 4}" text-anchor="middle" font-size="10">${b.speed.toFixed(3)}</text>`);
        out.push(`<text x="${x + BAR / 2}" y="${BOTTOM + 12}" text-anchor="middle" font-size="9">${esc(b.cycles >= 1000 ? `${b.cycles / 1000}k` : b.cycles)}</text>`);
        x += BAR + GAP;
      }
      x += CORE_GAP;
    }
    const end = x - CORE_GAP - GAP;
    const gy = num(y(g.goal));
    out.push(`<line x1="${start - 4}" y1="${gy}" x2="${end + 4}" y2="${gy}" stroke="#e53e3e" stroke-width="2" stroke-dasharray="5,3"/>`);
    out.push(`<text x="${(start + end) / 2}" y="${BOTTOM + 30}" text-anchor="middle" font-size="13">${esc(g.name)}</text>`);
    x += 24;
  }
  const one = num(y(1));
  out.push(`<line x1="${LEFT}" y1="${one}" x2="${WIDTH - 10}" y2="${one}" stroke="#1a202c" stroke-width="1.5"/>`);
  out.push(`<line x1="${LEFT}" y1="${BOTTOM}" x2="${WIDTH - 10}" y2="${BOTTOM}" stroke="#1a202c"/>`);
  let lx = LEFT;
  const ly = HEIGHT - 12;
  for (const [ci, core] of cores.entries()) {
    out.push(`<rect x="${lx}" y="${ly - 10}" width="12" height="12" fill="${COLOURS[ci % COLOURS.length]}"/>`);
    out.push(`<text x="${lx + 16}" y="${ly}">${esc(core)}</text>`);
    lx += 110;
  }
  out.push(`<line x1="${lx}" y1="${ly - 4}" x2="${lx + 24}" y2="${ly - 4}" stroke="#e53e3e" stroke-width="2" stroke-dasharray="5,3"/>`);
  out.push(`<text x="${lx + 30}" y="${ly}">goal</text>`);
  out.push(`<text x="${lx + 80}" y="${ly}">cycles ${defaultCycles} solid, the others paler</text>`);
  out.push('</svg>');
  return `${out.join('\n')}\n`;
}

module.exports = { ratioPicture, scale };

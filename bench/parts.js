'use strict';
// A .COM's bytes by part, from the symbols of its ELF: every code symbol
// runs to the next one (padding included), so the parts add up to the file.
//
//   startup   process start and end, the break hook, the runtime routines
//   console   the text console and its break handling
//   bios      the BIOS, DOS and driver layer: calls, data area, vectors,
//             mouse vector check, random seeding, mode set
//   program   the program's own code and data
//   strings   read-only data (the texts)
//
// usage: node bench/parts.js [BUILD_DIR]   (the table for the three programs)

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

// Demangled names, first match wins; anything else is the program's.
const PARTS = [
  ['startup', /^(_start|break_stub|platform_start|platform_run|program_end|bios_startup|bios_exit|exit_process|start_process|mem(cpy|move|set|cmp))\b/],
  ['console', /^(console_|\(anonymous namespace\)::(next_row|new_line|act_on_break|put_run|write_run)\b)/],
  ['bios', /^(bios_|video_|keyboard_|dos_|vector_|mouse_driver|\(anonymous namespace\)::driver_present|random_seed|far_|text_memory)/],
];

function classify(name) {
  for (const [part, re] of PARTS) if (re.test(name)) return part;
  return 'program';
}

function sections(elf) {
  const out = {};
  const text = execFileSync('objdump', ['-h', elf], { encoding: 'utf8' });
  for (const m of text.matchAll(/^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)/gm)) {
    out[m[1]] = { size: parseInt(m[2], 16), vma: parseInt(m[3], 16) };
  }
  return out;
}

// { startup, console, bios, program, strings, total, symbols: [[name, part, size]] }
function programParts(elf) {
  const sec = sections(elf);
  const text = sec['.text'];
  const syms = execFileSync('nm', ['-n', '-C', elf], { encoding: 'utf8' })
    .split('\n')
    .map((l) => l.match(/^([0-9a-f]+)\s+([tT])\s+(.+)$/))
    .filter(Boolean)
    .map((m) => ({ at: parseInt(m[1], 16), name: m[3] }))
    .filter((s) => s.at >= text.vma && s.at < text.vma + text.size && !/^\.L/.test(s.name));
  const parts = { startup: 0, console: 0, bios: 0, program: 0, strings: 0 };
  const symbols = [];
  syms.forEach((s, i) => {
    const end = i + 1 < syms.length ? syms[i + 1].at : text.vma + text.size;
    if (end === s.at) return;
    const part = classify(s.name);
    parts[part] += end - s.at;
    symbols.push([s.name, part, end - s.at]);
  });
  // Code before the first symbol (none: the entry comes first) counts as startup.
  if (syms.length && syms[0].at > text.vma) parts.startup += syms[0].at - text.vma;
  for (const [name, s] of Object.entries(sec)) {
    if (/^\.rodata/.test(name)) parts.strings += s.size;
    else if (/^\.data/.test(name)) parts.program += s.size;
  }
  parts.total = parts.startup + parts.console + parts.bios + parts.program + parts.strings;
  return { ...parts, symbols };
}

module.exports = { programParts, PARTS };

if (require.main === module) {
  const build = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build'));
  const rows = [];
  for (const { name, dos: com } of require('../emulator').programs()) {
    const p = programParts(path.join(build, `${name}.elf`));
    const file = fs.statSync(path.join(build, com)).size;
    rows.push(`| ${name} | ${p.startup} | ${p.console} | ${p.bios} | ${p.program} | ${p.strings} | ${p.total} | ${file} |`);
    if (process.env.PARTS_SYMBOLS) for (const s of p.symbols) console.error(`${name}\t${s[1]}\t${s[2]}\t${s[0]}`);
  }
  console.log('| program | startup | console | BIOS layer | program | strings | sum | .COM |');
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|');
  console.log(rows.join('\n'));
}

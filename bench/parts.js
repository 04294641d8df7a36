'use strict';
// A .COM's bytes by part, from its ELF's line table (the DOS build has -g,
// which changes no code): every instruction byte goes to the source of the
// function it came from, inlined or not, so the parts add up to the file.
//
//   startup   process start and end (startup.S, runtime.cpp, and the
//             functions the headers declare under Process, Entry and Break
//             mark), the runtime routines
//   console   the text console and its break handling
//   bios      the BIOS, DOS and driver layer: the calls, the data area, the
//             vectors, the mouse vector check, the random generator
//   program   the program's own code and data
//   strings   read-only data (the texts)
//
// usage: node bench/parts.js [BUILD_DIR]   (the table for the three programs)

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const ROOT = path.join(__dirname, '..');
// The platform's headers, and their sections that declare the process start
// and end: the functions declared there count as startup wherever they are
// written, beside all of startup.S and runtime.cpp.
const HEADERS = ['platform/platform.h', 'platform/bios.h'];
const PROCESS_SECTIONS = /^(Process|Entry|Break mark)\b/;

// The functions declared in a header's process sections: each declaration
// line's name before its parameter list. A section starts at a line
// "// --- Title ---".
function processFunctions(text) {
  const names = new Set();
  let inside = false;
  for (const line of text.split('\n')) {
    const head = /^\/\/ --- (.*?) -*$/.exec(line);
    if (head) { inside = PROCESS_SECTIONS.test(head[1]); continue; }
    if (!inside || /^\s*(\/\/|#)/.test(line)) continue;
    const m = /([A-Za-z_]\w*)\s*\(/.exec(line.replace(/\[\[[^\]]*\]\]/g, ''));
    if (m && !/^(if|while|for|return|sizeof)$/.test(m[1])) names.add(m[1]);
  }
  return names;
}

function startupFunctions(root = ROOT) {
  const names = new Set();
  for (const h of HEADERS) for (const n of processFunctions(fs.readFileSync(path.join(root, h), 'utf8'))) names.add(n);
  return names;
}

// The part of a source file: the platform's own files by name, the rest
// the program's.
function filepart(file) {
  if (/platform\/dos\/(startup\.S|runtime\.cpp)$/.test(file)) return 'startup';
  if (/platform\/console\.cpp$/.test(file)) return 'console';
  if (/platform\//.test(file)) return 'bios';
  return 'program';
}

// A demangled or mangled function name, reduced to its plain name.
function plainName(name) {
  const m = name.match(/^_Z(?:N\d+_GLOBAL__N_\d+)?(\d+)/);
  if (m) {
    const len = Number(m[1]);
    const start = name.indexOf(m[1], 2) + m[1].length;
    return name.slice(start, start + len);
  }
  return name.replace(/\(.*$/, '').replace(/^.*::/, '').replace(/ \[clone.*$/, '');
}

function sections(elf) {
  const out = {};
  const text = execFileSync('objdump', ['-h', elf], { encoding: 'utf8' });
  for (const m of text.matchAll(/^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)/gm)) {
    out[m[1]] = { size: parseInt(m[2], 16), vma: parseInt(m[3], 16) };
  }
  return out;
}

// { startup, console, bios, program, strings, total }
function programParts(elf, startup = startupFunctions()) {
  const parts = { startup: 0, console: 0, bios: 0, program: 0, strings: 0 };
  const dump = execFileSync('objdump', ['-d', '-l', '-j', '.text', elf], { encoding: 'utf8', maxBuffer: 64 << 20 });
  let fn = '';
  let file = '';
  for (const line of dump.split('\n')) {
    let m;
    if ((m = line.match(/^([0-9a-f]+) <(.+)>:$/))) { fn = plainName(m[2]); file = ''; continue; }
    if ((m = line.match(/^(\S+)\(\):$/))) { fn = plainName(m[1]); continue; }
    if ((m = line.match(/^(\/\S+):\d+/))) { file = m[1]; continue; }
    if ((m = line.match(/^\s+[0-9a-f]+:\t((?:[0-9a-f]{2} )+)/))) {
      const bytes = m[1].trim().split(' ').length;
      // A platform file's bytes in a process function are startup; the
      // program's own (its program_main) stay the program's.
      const part = !file ? 'startup' : startup.has(fn) && filepart(file) !== 'program' ? 'startup' : filepart(file);
      parts[part] += bytes;
    }
  }
  // The image runs from 100h to the end of its last loaded section; what is
  // not code or data (the texts, and the padding between sections) counts
  // as strings, so that the parts add up to the .COM.
  let end = 0x100;
  for (const [name, s] of Object.entries(sections(elf))) {
    if (!/^\.(text|rodata|data)/.test(name) || !s.size) continue;
    end = Math.max(end, s.vma + s.size);
    if (/^\.data/.test(name)) parts.program += s.size;
  }
  parts.total = end - 0x100;
  parts.strings = parts.total - parts.startup - parts.console - parts.bios - parts.program;
  return parts;
}

module.exports = { programParts, processFunctions, startupFunctions, filepart };

if (require.main === module) {
  const { parseArgs } = require('util');
  const { programs } = require('../emulator/programs');
  let build;
  try {
    const { positionals } = parseArgs({ allowPositionals: true });
    if (positionals.length > 1) throw new Error('one build folder at most');
    build = path.resolve(positionals[0] || path.join(__dirname, '..', 'build'));
  } catch (e) {
    console.error(`parts.js: ${e.message}\nusage: node bench/parts.js [BUILD_DIR]`);
    process.exit(2);
  }
  console.log('| program | startup | console | BIOS layer | program | strings | sum | .COM |');
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|');
  for (const { name, dos } of programs()) {
    const p = programParts(path.join(build, `${name}.elf`));
    const file = fs.statSync(path.join(build, dos)).size;
    console.log(`| ${name} | ${p.startup} | ${p.console} | ${p.bios} | ${p.program} | ${p.strings} | ${p.total} | ${file} |`);
  }
}

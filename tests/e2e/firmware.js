'use strict';
// The programs on emulators that run real BIOS code (QEMU, Bochs): the boot
// floppy of fixtures/BOOT.ASM with one .COM on it, and the record its
// loader writes on the byte channel when the program ends. The drivers of
// the two emulators are qemu.js and bochs.js; both give a machine with the
// same calls (see run() below).

const fs = require('fs');
const path = require('path');
const h = require('../../emulator');
const { needs } = require('./checks');

const SECTOR = 512;
const FLOPPY = 1474560;
const LOADER_SECTORS = 7;
const COM_SECTORS = 9;
const FLAG = { MODE: 1, ATTR: 2, MOUSE: 4, WAIT: 8, RING: 16 };

const RUN_MARK = Buffer.from('\n@@RUN\n', 'latin1');
const END_MARK = Buffer.from('\n@@END', 'latin1');
const RECORD = 279; // how .. the BIOS data area, as BOOT.ASM lays it out
const REPORT = END_MARK.length + RECORD + 2048 + 8000;

const bootCode = () => fs.readFileSync(h.builtCom('BOOT.COM'));

// The floppy image for one program. `com` a DOS name in DOS_BIN or a path;
// options: memory (paragraphs of the block, or 'needed' for the program's
// __memory_needed), mode, attribute (start-up video mode and screen
// attribute), mouse (the fixture PS/2 mouse driver), waitKey (start only
// once a keystroke waits), ringAt (the keyboard buffer's head and tail
// put at this offset in 40h first).
function bootImage(com, { memory, mode, attribute, mouse, waitKey, ringAt } = {}) {
  const file = fs.existsSync(com) ? com : path.join(h.DOS_BIN, com);
  const program = fs.readFileSync(file);
  if (program.length > COM_SECTORS * SECTOR) throw new Error(`${com}: ${program.length} bytes, more than the boot floppy takes`);
  const boot = bootCode();
  const image = Buffer.alloc(FLOPPY);
  boot.copy(image, 0);
  const settings = SECTOR + 4;
  let flags = 0;
  image.writeUInt16LE(program.length, settings);
  if (memory === 'needed') memory = needs(programOf(com)).paragraphs;
  image.writeUInt16LE(memory || 0, settings + 2);
  if (mode !== undefined) { flags |= FLAG.MODE; image[settings + 5] = mode; }
  if (attribute !== undefined) { flags |= FLAG.ATTR; image[settings + 6] = attribute; }
  if (mouse) flags |= FLAG.MOUSE;
  if (waitKey) flags |= FLAG.WAIT;
  if (ringAt !== undefined) { flags |= FLAG.RING; image[settings + 7] = ringAt; }
  image[settings + 4] = flags;
  program.copy(image, (1 + LOADER_SECTORS) * SECTOR);
  return image;
}

// The catalogue's name of a program by its DOS name.
function programOf(com) {
  const found = h.programs().find((p) => p.dos === path.basename(com).toUpperCase());
  if (!found) throw new Error(`${com}: not a program of the catalogue`);
  return found.name;
}

const far = (seg, off) => [seg, off].map((n) => n.toString(16).toUpperCase().padStart(4, '0')).join(':');

// The loader's record, in the fields the probe's records have (emulator/
// state.js), so that checks.js compares both alike.
function parseReport(out) {
  const at = out.lastIndexOf(END_MARK);
  if (at < 0 || out.length < at + REPORT) return null;
  const b = out.subarray(at + END_MARK.length, at + REPORT);
  const bda = b.subarray(23, 23 + 256);
  const ivtBefore = b.subarray(RECORD, RECORD + 1024);
  const ivtAfter = b.subarray(RECORD + 1024, RECORD + 2048);
  const video = b.subarray(RECORD + 2048);
  const columns = bda.readUInt16LE(0x4a);
  const rows = (bda[0x84] || 24) + 1;
  const word = (o) => bda.readUInt16LE(o);
  const start = word(0x80);
  const end = word(0x82);
  const head = word(0x1a);
  const tail = word(0x1c);
  const keyBuffer = [];
  for (let p = head; p !== tail && keyBuffer.length < 64; p = p + 2 >= end ? start : p + 2) keyBuffer.push(word(p));
  const changedVectors = {};
  for (let n = 0; n < 256; n++) {
    const before = ivtBefore.readUInt32LE(n * 4);
    const after = ivtAfter.readUInt32LE(n * 4);
    if (before !== after) {
      changedVectors[n.toString(16).toUpperCase().padStart(2, '0')] =
        `${far(before >>> 16, before & 0xffff)} -> ${far(after >>> 16, after & 0xffff)}`;
    }
  }
  const screen = new Uint8Array(video.subarray(0, columns * rows * 2));
  const rowsText = [];
  for (let r = 0; r < rows; r++) {
    let line = '';
    for (let c = 0; c < columns; c++) line += String.fromCharCode(screen[(r * columns + c) * 2]);
    rowsText.push(line);
  }
  const stackTop = b.readUInt16LE(19) || 0x10000;
  const lowest = b.readUInt16LE(21);
  return {
    how: b[0],
    exitCode: b[1],
    picMask: b[2],
    dac0: [b[3], b[4], b[5]],
    port60: b[6],
    ticksStart: b.readUInt32LE(7),
    ticks: b.readUInt32LE(11),
    psp: b.readUInt16LE(15),
    memoryTop: b.readUInt16LE(17),
    stackTop,
    stackDepth: lowest ? stackTop - lowest : 0,
    videoMode: bda[0x49],
    columns,
    rows,
    page: bda[0x62],
    cursor: { col: bda[0x50], row: bda[0x51] },
    keyWaiting: head !== tail,
    key: head !== tail ? word(head) : null,
    keyBuffer,
    keyRing: { head, tail, start, end },
    breakFlag: (bda[0x71] & 0x80) !== 0,
    changedVectors,
    screen,
    rowsText,
    text: rowsText.join('\n'),
    attr(col, row) { return screen[(row * columns + col) * 2 + 1]; },
    rowText(row) { return rowsText[row]; },
    output: out.subarray(Math.max(out.lastIndexOf(RUN_MARK), 0) + RUN_MARK.length, at).toString('latin1'),
  };
}

// Runs one program on the emulator `driver` (require('./qemu') or
// require('./bochs')): boots the floppy, waits until the program runs,
// calls during(machine) and resolves to the report once the program has
// ended; before(machine), if given, runs as soon as the emulator has
// started (for a key held before the program starts, with waitKey). The
// machine: key(name, holdMs), keyDown(name), keyUp(name),
// typeKeys([names]); on QEMU also ctrlBreak(), mouseMove(dx, dy) (counts,
// y down) and mouseButton('left' | 'right', down); output() the byte
// channel so far. Key names are QEMU's qcodes ('esc', 'spc', 'a', ...).
async function run(driver, com, options = {}, during = async () => {}, { timeout = 30000, before } = {}) {
  const image = bootImage(com, options);
  const m = await driver.start(image, { label: `${driver.NAME} ${path.basename(com)}` });
  try {
    if (before) await before(m);
    await m.waitOutput(RUN_MARK, 15000, 'the program to start');
    await during(m);
    return await h.poll(() => {
      const report = parseReport(m.output());
      if (!report) m.checkAlive();
      return report;
    }, {
      timeout,
      every: 20,
      fail: () => `${m.label}: the program did not end within ${timeout} ms; byte channel:\n${m.output().toString('latin1').slice(-2000)}`,
    });
  } finally {
    await m.close();
  }
}

module.exports = { bootImage, parseReport, run, programOf, RUN_MARK, END_MARK };

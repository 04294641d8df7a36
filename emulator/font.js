'use strict';
// The text on a session's screen: the emulator's 9 x 16 font, learned once
// per core from a screen of all 256 characters (PROBE F) and kept in OUT,
// and the screen's text read with it (the decoder is screen.mjs).

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');
const { glyphsFromFrame, makeFont, decodeText } = require('./screen.mjs');
const { startSession } = require('./run');
const { OUT, writeAtomic } = require('./files');

const fontCache = new Map();

// The font of `core`, a promise kept for the process.
function loadFont(core) {
  if (!fontCache.has(core)) fontCache.set(core, learnFont(core));
  return fontCache.get(core);
}

async function learnFont(core) {
  const version = require('emulators/package.json').version;
  const file = path.join(OUT, `font-${core}-${version}.json`);
  if (fs.existsSync(file)) {
    try {
      return makeFont(JSON.parse(fs.readFileSync(file, 'utf8')).glyphs);
    } catch {
      // learn it again
    }
  }
  const s = await startSession({ core, label: 'font', batch: ['@echo off', 'PROBE M 03 F', 'PROBE W'] });
  try {
    const frame = await s.waitFrame((f) => glyphsFromFrame(f) !== null, { timeout: 20000, what: 'the font table' });
    const glyphs = glyphsFromFrame(frame);
    writeAtomic(file, JSON.stringify({ core, version, glyphs }));
    return makeFont(glyphs);
  } finally {
    await s.close();
  }
}

// The last frame of session `s` as text (decodeText's result and options).
async function readScreen(s, opts = {}) {
  if (!s.frame) throw new EmulatorError(`${s.label}: no frame yet`);
  return decodeText(s.frame, await loadFont(s.core), opts);
}

// Waits for a frame of session `s` whose text satisfies `test`: a RegExp
// matched against the whole screen (rows joined by \n), or a function of
// the decoded screen. `opts` are decodeText's and the session's waitFrame's.
async function waitText(s, test, opts = {}) {
  const font = await loadFont(s.core);
  const check = typeof test === 'function' ? test : (scr) => test.test(scr.text);
  let last = null;
  const matches = (f) => {
    try {
      last = decodeText(f, font, opts);
    } catch {
      return false; // not a text screen of this geometry (yet)
    }
    return check(last);
  };
  try {
    await s.waitFrame(matches, { what: `text ${test}`, ...opts });
    return last;
  } catch (e) {
    if (last) e.message += `\nlast screen:\n${last.text}`;
    throw e;
  }
}

module.exports = { loadFont, readScreen, waitText };

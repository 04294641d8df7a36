'use strict';
// Waiting, for all of the project's JavaScript under Node: sleep, and poll,
// the one deadline loop. The emulators, the browser and the real-BIOS
// machines give no event for most of what a test waits for (a file on C:,
// a frame that shows a text, a line on a byte channel), so every such wait
// asks again and again until a deadline.

const { EmulatorError } = require('./errors');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const shown = (last) => (last instanceof Error ? last.message : JSON.stringify(last));

// Calls fn(msLeft) until it gives a truthy value, which poll resolves with;
// `every` ms between calls, and once more after `timeout` ms have passed,
// then it throws an EmulatorError: fail(last) when given (a function of the
// last value, or a text), else "timed out after N ms waiting for WHAT".
// An error that fn throws ends the wait at once, unless `retry` is set:
// then it counts as the last value and fn is called again.
async function poll(fn, { timeout = 20000, every = 50, what = 'a condition', fail, retry = false } = {}) {
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await fn(Math.max(until - Date.now(), 1));
      if (value) return value;
      last = value;
    } catch (e) {
      if (!retry) throw e;
      last = e;
    }
    if (Date.now() > until) {
      if (typeof fail === 'function') throw new EmulatorError(fail(last));
      throw new EmulatorError(fail || `timed out after ${timeout} ms waiting for ${what}${last === undefined ? '' : `; last: ${shown(last)}`}`);
    }
    await sleep(every);
  }
}

module.exports = { sleep, poll };

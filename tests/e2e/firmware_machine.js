'use strict';
// The machine the firmware drivers (qemu.js, bochs.js) give firmware.js.

const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../emulator');

// What the two drivers' machines share: the byte channel as the emulator
// writes it (chunks), the wait for a mark on it, keys pressed by keyDown
// and keyUp, and the end (the process killed unless it has ended, the
// driver's connection closed by disconnect(), its folder dir removed).
// Each driver adds checkAlive(), keyDown(), keyUp() and disconnect().
class FirmwareMachine {
  constructor(label) {
    this.label = label;
    this.chunks = [];
    this.exited = null;
  }

  output() {
    if (this.chunks.length > 1) this.chunks = [Buffer.concat(this.chunks)];
    return this.chunks[0] || Buffer.alloc(0);
  }

  async waitOutput(mark, timeout, what) {
    await h.poll(() => {
      this.checkAlive();
      return this.output().includes(mark);
    }, {
      timeout,
      every: 20,
      fail: () => `${this.label}: no sign of ${what} within ${timeout} ms; byte channel: ${JSON.stringify(this.output().toString('latin1').slice(-500))}`,
    });
  }

  async key(name, holdMs = 150) {
    await this.keyDown(name);
    await h.sleep(holdMs);
    await this.keyUp(name);
    await h.sleep(50);
  }

  async typeKeys(names) {
    for (const name of names) await this.key(name);
  }

  // Gives machine m a folder of its own (dir, in the system's temporary
  // one, its name starting with prefix) and boots it with boot(m), which
  // resolves with m: a start that fails leaves neither the emulator nor its
  // folder behind.
  static async start(m, prefix, boot) {
    m.dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    try {
      return await boot(m);
    } catch (e) {
      await m.close();
      throw e;
    }
  }

  async close() {
    this.ended = true;
    this.disconnect();
    if (this.proc?.pid !== undefined && !this.exited) {
      this.proc.kill('SIGKILL');
      await new Promise((resolve) => {
        if (this.exited) resolve();
        else this.proc.once('exit', resolve);
      });
    }
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

module.exports = { FirmwareMachine };

'use strict';
// QEMU (Debian's qemu-system-x86: SeaBIOS, SeaVGABIOS) headless, for
// firmware.js: the byte channel (port E9h) on its standard output, keys
// and the PS/2 mouse through QMP on a Unix socket, the end by the
// isa-debug-exit device the loader writes to.

const fs = require('fs');
const net = require('net');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const h = require('../../emulator');
const { FirmwareMachine } = require('./firmware_machine');

const NAME = 'QEMU';
const BINARY = 'qemu-system-i386';

// Why QEMU cannot run here, or null.
function missing() {
  try {
    execFileSync(BINARY, ['--version'], { stdio: 'ignore' });
    return null;
  } catch {
    return `${BINARY} is not installed (Debian package qemu-system-x86; scripts/setup.sh test installs it)`;
  }
}

class QemuMachine extends FirmwareMachine {
  constructor(label) {
    super(label);
    this.stderr = '';
    this.pending = new Map();
    this.nextId = 1;
    this.buffered = '';
  }

  checkAlive() {
    if (this.exited && !this.ended) {
      throw new Error(`${this.label}: QEMU ended (${this.exited}) ${this.stderr.trim()}`);
    }
  }

  qmp(execute, args) {
    const id = this.nextId++;
    if (this.exited) return Promise.resolve(null);
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, execute });
      this.socket.write(`${JSON.stringify({ execute, arguments: args, id })}\n`);
    });
  }

  onQmp(data) {
    this.buffered += data;
    let nl;
    while ((nl = this.buffered.indexOf('\n')) >= 0) {
      const line = this.buffered.slice(0, nl);
      this.buffered = this.buffered.slice(nl + 1);
      if (!line.trim()) continue;
      const msg = JSON.parse(line);
      const waiter = this.pending.get(msg.id);
      if (!waiter) continue;
      this.pending.delete(msg.id);
      if (msg.error) waiter.reject(new Error(`${this.label}: QMP ${waiter.execute}: ${msg.error.desc}`));
      else waiter.resolve(msg.return);
    }
  }

  events(list) {
    return this.qmp('input-send-event', { events: list });
  }

  keyDown(code) {
    return this.events([{ type: 'key', data: { down: true, key: { type: 'qcode', data: code } } }]);
  }

  keyUp(code) {
    return this.events([{ type: 'key', data: { down: false, key: { type: 'qcode', data: code } } }]);
  }

  // Ctrl-Break as a person presses it: Ctrl held, Pause (Break) pressed.
  async ctrlBreak() {
    await this.keyDown('ctrl');
    await h.sleep(50);
    await this.key('pause');
    await this.keyUp('ctrl');
  }

  // Counts of the PS/2 mouse, y positive downwards (QEMU's input axes).
  mouseMove(dx, dy) {
    const ev = [];
    if (dx) ev.push({ type: 'rel', data: { axis: 'x', value: dx } });
    if (dy) ev.push({ type: 'rel', data: { axis: 'y', value: dy } });
    return this.events(ev);
  }

  mouseButton(button, down) {
    return this.events([{ type: 'btn', data: { down, button } }]);
  }

  // Bytes of the guest's memory as they are now, through QMP's pmemsave;
  // null when nothing came back.
  async memory(address, size) {
    const file = path.join(this.dir, 'memory.bin');
    fs.rmSync(file, { force: true });
    await this.qmp('pmemsave', { val: address, size, filename: file });
    return fs.existsSync(file) ? fs.readFileSync(file) : null;
  }

  // The text screen as it is now (80 x 25 from B800h:0), its rows as
  // strings.
  async screenRows() {
    const b = await this.memory(0xb8000, 4000);
    if (!b) return null;
    const rows = [];
    for (let r = 0; r < 25; r++) {
      let line = '';
      for (let c = 0; c < 80; c++) line += String.fromCharCode(b[(r * 80 + c) * 2]);
      rows.push(line);
    }
    return rows;
  }

  disconnect() {
    if (this.socket) this.socket.destroy();
  }
}

// image: the floppy's bytes; harddisk: on the first IDE disk instead,
// booted from there, as a PC boots a USB stick that it takes for a hard disk.
// A start that fails leaves neither the emulator nor its folder behind.
function start(image, { label = NAME, harddisk = false } = {}) {
  return FirmwareMachine.start(new QemuMachine(label), 'dospack-qemu-', (m) => boot(m, image, label, harddisk));
}

async function boot(m, image, label, harddisk) {
  const disk = path.join(m.dir, 'floppy.img');
  const sock = path.join(m.dir, 'qmp.sock');
  fs.writeFileSync(disk, image);
  m.proc = spawn(BINARY, [
    '-machine', 'pc', '-accel', 'tcg', '-m', '16', '-vga', 'std',
    '-display', 'none', '-monitor', 'none', '-serial', 'none', '-parallel', 'none', '-nic', 'none',
    '-drive', `file=${disk},format=raw,if=${harddisk ? 'ide' : 'floppy'},index=0`, '-boot', harddisk ? 'c' : 'a', '-no-reboot',
    '-debugcon', 'stdio', '-global', 'isa-debugcon.iobase=0xe9',
    '-device', 'isa-debug-exit,iobase=0xf4,iosize=0x04',
    '-qmp', `unix:${sock},server=on,wait=off`,
  ], { stdio: ['ignore', 'pipe', 'pipe'] });
  m.proc.stdout.on('data', (d) => m.chunks.push(d));
  m.proc.stderr.on('data', (d) => { m.stderr += d; });
  // The loader ends QEMU as soon as the program has ended, which may be
  // before the answer to the key or click that ended it: what is pending
  // then is done.
  m.proc.on('exit', (code, signal) => {
    m.exited = signal || `exit code ${code}`;
    for (const waiter of m.pending.values()) waiter.resolve(null);
    m.pending.clear();
  });
  let refused = null;
  m.socket = await h.poll(async () => {
    m.checkAlive();
    if (!fs.existsSync(sock)) return null;
    try {
      return await new Promise((resolve, reject) => {
        const s = net.createConnection(sock, () => resolve(s));
        s.once('error', reject);
      });
    } catch (e) {
      refused = e;
      return null;
    }
  }, { timeout: 10000, every: 20, fail: () => (refused ? `${label}: QMP socket: ${refused.message}` : `${label}: no QMP socket within 10 s`) });
  m.socket.setEncoding('utf8');
  m.socket.on('data', (d) => m.onQmp(d));
  m.socket.on('error', () => {});
  await m.qmp('qmp_capabilities');
  return m;
}

module.exports = { NAME, missing, start };

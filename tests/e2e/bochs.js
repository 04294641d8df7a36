'use strict';
// Bochs (Debian's bochs, bochsbios, vgabios: the Bochs BIOS, the LGPL VGA
// BIOS) headless, for firmware.js. Debian's build has no display without a
// window but rfb, a VNC server: the keys go in through a VNC client of a few
// lines here. The byte channel (port E9h) comes on its standard output; its
// debugger, which holds it at the start, gets "c" from an rc file; the
// loader ends it through port 8900h. Bochs has no PS/2 mouse input that a
// test could drive (a VNC pointer is an absolute position), and no
// Ctrl-Break comes through its rfb display: it drops the keysyms Pause and
// Break, and with a keymap that maps them to its Pause key, Ctrl+Pause
// raised no break either (Ctrl itself and the letters arrive). So the mouse
// calls and ctrlBreak are missing here.

const fs = require('fs');
const net = require('net');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const h = require('../../emulator');
const { FirmwareMachine } = require('./firmware_machine');

const NAME = 'Bochs';
const BIOS = '/usr/share/bochs/BIOS-bochs-latest';
const VGA_BIOS = '/usr/share/vgabios/vgabios.bin';

function missing() {
  try {
    execFileSync('bochs', ['--help'], { stdio: 'ignore' });
  } catch {
    return 'bochs is not installed (Debian packages bochs, bochsbios, vgabios; scripts/setup.sh test installs them)';
  }
  for (const file of [BIOS, VGA_BIOS]) {
    if (!fs.existsSync(file)) return `${file} is missing (Debian packages bochsbios, vgabios)`;
  }
  return null;
}

// X keysyms of the keys the tests press, by QEMU's qcode names.
const KEYSYM = {
  esc: 0xff1b, spc: 0x20, ret: 0xff0d, ctrl: 0xffe3, shift: 0xffe1,
};
const keysym = (name) => {
  if (name in KEYSYM) return KEYSYM[name];
  if (/^[a-z0-9]$/.test(name)) return name.charCodeAt(0);
  throw new Error(`no keysym for the key ${name}`);
};

class BochsMachine extends FirmwareMachine {
  checkAlive() {
    if (this.exited && !this.ended) {
      let log = '';
      try { log = fs.readFileSync(this.log, 'latin1').split('\n').filter((l) => /\[.*\] .*(panic|error|PANIC|ERROR)/.test(l)).slice(-5).join('\n'); } catch { /* none */ }
      throw new Error(`${this.label}: Bochs ended (${this.exited}) ${log}`);
    }
  }

  sendKey(name, down) {
    if (this.exited) return;
    const msg = Buffer.alloc(8);
    msg[0] = 4;
    msg[1] = down ? 1 : 0;
    msg.writeUInt32BE(keysym(name), 4);
    this.vnc.write(msg);
  }

  async keyDown(name) { this.sendKey(name, true); }

  async keyUp(name) { this.sendKey(name, false); }

  disconnect() {
    if (this.vnc) this.vnc.destroy();
  }
}

// The VNC handshake of protocol 3.3, no authentication; then whatever the
// server sends is let go.
function vncConnect(port) {
  return new Promise((resolve, reject) => {
    const s = net.createConnection(port, '127.0.0.1');
    let got = Buffer.alloc(0);
    let stage = 0;
    s.on('error', reject);
    s.on('data', (d) => {
      if (stage === 3) return;
      got = Buffer.concat([got, d]);
      if (stage === 0 && got.length >= 12) {
        s.write('RFB 003.003\n');
        got = got.subarray(12);
        stage = 1;
      }
      if (stage === 1 && got.length >= 4) {
        if (got.readUInt32BE(0) !== 1) reject(new Error(`VNC: security type ${got.readUInt32BE(0)}, not none`));
        s.write(Buffer.from([1]));
        got = got.subarray(4);
        stage = 2;
      }
      if (stage === 2 && got.length >= 24 && got.length >= 24 + got.readUInt32BE(20)) {
        stage = 3;
        resolve(s);
      }
    });
  });
}

// A start that fails leaves neither the emulator nor its folder behind.
function start(image, { label = NAME } = {}) {
  return FirmwareMachine.start(new BochsMachine(label), 'dospack-bochs-', (m) => boot(m, image, label));
}

async function boot(m, image, label) {
  const disk = path.join(m.dir, 'floppy.img');
  m.log = path.join(m.dir, 'bochs.log');
  fs.writeFileSync(disk, image);
  fs.writeFileSync(path.join(m.dir, 'bochsrc'), [
    'megs: 16',
    `romimage: file=${BIOS}`,
    `vgaromimage: file=${VGA_BIOS}`,
    `floppya: 1_44=${disk}, status=inserted`,
    'boot: floppy',
    'display_library: rfb, options="timeout=30"',
    'port_e9_hack: enabled=1',
    `log: ${m.log}`,
    'panic: action=fatal', 'error: action=report', 'info: action=report', 'debug: action=ignore',
    'mouse: enabled=1, type=ps2',
    'speaker: enabled=0',
    'sound: driver=dummy',
    'clock: sync=none, time0=local',
    '',
  ].join('\n'));
  fs.writeFileSync(path.join(m.dir, 'rc'), 'c\n');
  m.proc = spawn('bochs', ['-q', '-f', 'bochsrc', '-rc', 'rc'], { cwd: m.dir, stdio: ['ignore', 'pipe', 'ignore'] });
  m.proc.stdout.on('data', (d) => m.chunks.push(d));
  m.proc.on('exit', (code, signal) => { m.exited = signal || `exit code ${code}`; });
  // rfb takes the first free port from 5900 on and says which in its log.
  const port = await h.poll(() => {
    m.checkAlive();
    let found = null;
    try {
      found = /listening for connections on port (\d+)/.exec(fs.readFileSync(m.log, 'latin1'));
    } catch { /* not yet */ }
    return found && Number(found[1]);
  }, { timeout: 15000, every: 20, fail: `${label}: Bochs's rfb display did not start within 15 s` });
  m.vnc = await vncConnect(port);
  m.vnc.on('error', () => {});
  return m;
}

module.exports = { NAME, missing, start };

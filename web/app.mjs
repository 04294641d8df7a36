// Plays one program of the pack in DOSBox-X or DOSBox (the `emulators`
// package, in a worker): the page's shell over the player (player.mjs, the
// run's life from start to end). Its parts: canvas.mjs (the screen, its
// scaling, screenshot and fullscreen), input.mjs (keyboard, mouse, finger
// and the keys on screen), text.mjs (the text view), link.mjs (the
// settings in the link), batch.mjs (the exit code's meaning).
//
// The state of the page is on <body data-state>: loading, running, ended
// or failed (and data-paused while paused); window.dospack is the current
// run (program, core, cycles, exit code, the times of the first frame and
// of the emulator's stop after the end).

import PACK from './pack.js';
import { exitCodeText } from './batch.mjs';
import { readLink as parseLink, linkHash } from './link.mjs';
import { createPlayer } from './player.mjs';
import { createCanvas } from './canvas.mjs';
import { createInput } from './input.mjs';
import { createTextView } from './text.mjs';
import { prefetchCore, watchForUpdate, takesNewBuild, failureWords } from './update.mjs';

// The programs ({ name: { file, about } }, in the picker's order), the
// speeds, the dosbox configuration of each core and speed, and the
// emulator's text font come from pack.js, which the page's build makes.
const { programs: PROGRAMS, speeds: SPEEDS, defaultCycles, defaultCore, dosboxConfs, glyphs } = PACK;
const { emulators } = globalThis;

// The emulator cores (emulator/cores.json): DOSBox-X raises INT 1Bh on
// Ctrl+Pause, as a PC's BIOS does; the DOSBox core loads in a fifth of the
// bytes but has no Ctrl-Break. Each starts in a worker.
const CORES = Object.fromEntries(PACK.cores.map((c) => [c.id, { ...c, start: (init) => emulators[c.worker](init) }]));
const CHOICES = {
  programs: Object.keys(PROGRAMS), cycles: SPEEDS.map((s) => s.cycles), cores: Object.keys(CORES), defaultCycles, defaultCore,
};

const $ = (id) => document.getElementById(id);
const picker = $('program');
const speed = $('speed');
const statusLine = $('status');
const pauseButton = $('pause');
const ended = $('ended');
// Each choice's labels, whole and short: a choice shows the short ones
// where the whole ones would not fit.
const LABELS = new Map([
  [picker, Object.entries(PROGRAMS).map(([name, p]) => [`${name} (${p.file})`, name, name])],
  [speed, SPEEDS.map((s) => [`${s.cycles} cycles: ${s.machine}`, `${s.cycles} cycles`, String(s.cycles)])],
]);
for (const [select, labels] of LABELS) for (const [whole, , value] of labels) select.add(new Option(whole, value));
// The width a select's arrow takes beside its text.
const ARROW_PX = 24;
const measure = document.createElement('canvas').getContext('2d');
function fitLabels() {
  for (const [select, labels] of LABELS) {
    const field = select.parentElement;
    const cs = getComputedStyle(select);
    measure.font = `${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
    // The room the field may take: the whole line of the controls, less
    // its label where that stands beside the choice.
    let room = field.parentElement.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight) - ARROW_PX - 4;
    if (getComputedStyle(field).flexDirection !== 'column') room -= field.querySelector('label').offsetWidth + parseFloat(getComputedStyle(field).columnGap || 0);
    const whole = labels.every(([text]) => measure.measureText(text).width <= room);
    labels.forEach(([text, short], i) => { select.options[i].text = whole ? text : short; });
  }
}
new ResizeObserver(fitLabels).observe(document.querySelector('.controls'));

// How far down the page the screen starts, for its size (style.css).
const screenBox = document.querySelector('.screen');
new ResizeObserver(() => {
  const above = screenBox.getBoundingClientRect().top + scrollY;
  document.documentElement.style.setProperty('--above', `${Math.ceil(above)}px`);
}).observe(document.querySelector('.top'));

emulators.pathPrefix = new URL('emulators/', document.baseURI).href;

// A fresh copy every time: the emulator hands the buffer over to its
// worker, which leaves it empty here.
// Each program under the name of this build's copy (pack.js).
const programBytes = {};
const programUrl = Object.fromEntries(Object.values(PROGRAMS).map((p) => [p.file, p.url]));
async function fetchProgram(file) {
  if (!programBytes[file]) {
    const res = await fetch(programUrl[file]);
    if (!res.ok) throw new Error(`${programUrl[file]}: ${res.status} ${res.statusText}`);
    programBytes[file] = new Uint8Array(await res.arrayBuffer());
  }
  return programBytes[file].slice();
}

const touchScreen = () => navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
document.body.dataset.input = touchScreen() ? 'touch' : 'desk';

const canvas = createCanvas();
const text = createTextView({ canvas, glyphs });

const player = createPlayer({
  cores: CORES,
  programs: PROGRAMS,
  confOf: (core, cycles) => dosboxConfs[`${core}/${cycles}`],
  fetchProgram,
  now: () => performance.now(),
  onChange: changed,
  onFrame: (run, ci, rgb, rgba) => {
    if (canvas.draw(ci, rgb, rgba)) text.news();
  },
});

const input = createInput({
  player, canvas: canvas.element, touchScreen, statusLine, runningText, ctrlBreak: (core) => CORES[core].ctrlBreak,
});

// ---- what the page says

function runningText(run = player.run) {
  const since = run.firstFrameAt === null ? ''
    : run.id === 1 ? `; first frame ${(run.firstFrameAt / 1000).toFixed(2)} s after the page began to load`
      : `; first frame ${((run.firstFrameAt - run.startedAt) / 1000).toFixed(2)} s after the start`;
  return `${run.why}${run.file} is running on ${run.coreName} at ${run.cycles} cycles${since}.`;
}

function showState(run, words) {
  document.body.dataset.state = run.state;
  statusLine.textContent = words;
  $('screenshot').disabled = run.firstFrameAt === null;
  pauseButton.disabled = run.state !== 'running';
  ended.hidden = run.state !== 'ended';
}

function showPaused(run) {
  pauseButton.setAttribute('aria-pressed', String(run.paused));
  const [pauseLabel, resumeLabel] = pauseButton.children;
  pauseLabel.setAttribute('aria-hidden', String(run.paused));
  resumeLabel.setAttribute('aria-hidden', String(!run.paused));
  if (run.paused) document.body.dataset.paused = run.pauseReason;
  else delete document.body.dataset.paused;
}

let shownProgram = null;
function changed(run, what) {
  if (what === 'cancelled') return;
  window.dospack = run;
  switch (what) {
    case 'loading':
      if (run.program !== shownProgram) canvas.clear();
      shownProgram = run.program;
      showPaused(run);
      picker.value = run.program;
      speed.value = String(run.cycles);
      $('about').textContent = PROGRAMS[run.program].about;
      showState(run, `${run.why}starting ${run.file} on ${run.coreName} at ${run.cycles} cycles...`);
      break;
    case 'running':
      showState(run, runningText(run));
      if (document.hidden) player.pause('hidden');
      break;
    case 'paused':
      showPaused(run);
      statusLine.textContent = run.pauseReason === 'hidden'
        ? `${run.file} paused by itself while the page was hidden. Resume goes on.`
        : `${run.file} is paused. Resume goes on.`;
      break;
    case 'resumed':
      showPaused(run);
      statusLine.textContent = runningText(run);
      break;
    case 'ended': {
      // A notice in the player (so that it shows in fullscreen too) over
      // the program's last screen, which is on the canvas by now.
      const words = `${run.file} ended with ${exitCodeText(run.exitCode)}.`;
      $('ended-text').textContent = words;
      showState(run, `${words} Run again (or Restart) runs it once more.`);
      placeNotice();
      break;
    }
    case 'stopped':
      text.news(true);
      break;
    case 'failed':
      canvas.clear();
      shownProgram = null;
      showState(run, `could not start: ${run.error}`);
      console.error(run.error);
      failureWords(CORES[run.core], emulators.pathPrefix, run.error).then((words) => {
        if (words && player.run === run) showState(run, words);
      });
      break;
    default:
  }
}

// The end notice hides none of the program's text: it stands over the
// tallest band of blank rows of the last screen where it fits there, else
// under the screen.
function placeNotice() {
  const rows = text.rows();
  let best = null;
  for (let r = 0, start = 0; rows && r <= rows.length; r++) {
    if (r < rows.length && rows[r].trim() === '') continue;
    if (!best || r - start > best.length) best = { start, length: r - start };
    start = r + 1;
  }
  ended.classList.remove('below');
  if (best && best.length) {
    ended.style.setProperty('--band-middle', `${((best.start + best.length / 2) / rows.length) * 100}%`);
    const band = (best.length / rows.length) * canvas.element.getBoundingClientRect().height;
    if (ended.offsetHeight <= band) return;
  }
  ended.classList.add('below');
}

// ---- starts, restarts and the link

function switchTo(settings, why) {
  const hash = linkHash(settings, CHOICES);
  if (takesNewBuild(hash)) return Promise.resolve();
  if (location.hash !== hash) history.replaceState(null, '', hash);
  return player.start(settings, why).done;
}

const readLink = () => parseLink(location.hash, CHOICES);
const chosen = () => ({ program: picker.value, cycles: Number(speed.value), core: player.run?.core || readLink().core });
const again = () => {
  switchTo(chosen());
  canvas.element.focus({ preventScroll: true });
};

picker.addEventListener('change', () => switchTo(chosen()));
speed.addEventListener('change', () => switchTo(chosen(), 'Restarted at the new speed: '));
$('restart').addEventListener('click', again);
$('run-again').addEventListener('click', again);
window.addEventListener('hashchange', () => {
  const want = readLink();
  const run = player.run;
  if (want.program !== run?.program || want.cycles !== run?.cycles || want.core !== run?.core) switchTo(want);
});

pauseButton.addEventListener('click', () => (player.run?.paused ? player.resume() : player.pause('button')));
document.addEventListener('visibilitychange', () => {
  if (document.hidden) player.pause('hidden');
});

$('screenshot').addEventListener('click', () => {
  const run = player.run;
  if (run && run.firstFrameAt !== null) canvas.screenshot(`${run.program}-${run.cycles}.png`);
});

input.start();
// The core's files on their way while the program's comes; a new build
// taken at once while no program has started yet, else at the next run.
prefetchCore(CORES[readLink().core], emulators.pathPrefix);
watchForUpdate({ notice: $('new-build'), mayReload: () => !player.run || ['loading', 'failed'].includes(player.run.state) });
switchTo(readLink());

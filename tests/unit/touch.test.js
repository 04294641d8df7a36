'use strict';
// web/touch.mjs: gestures as the DOS mouse: each case is a list of pointer
// events [what, id, x, y, t] (timer: [timer, t]) and the actions they give.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { createGestures } = require('../../web/touch.mjs');

function play(events) {
  const g = createGestures({ tapMs: 350, tapPx: 12, longMs: 500 });
  const out = [];
  for (const [what, ...args] of events) {
    if (what === 'down') out.push(...g.down(...args));
    else if (what === 'move') out.push(...g.move(...args));
    else if (what === 'up') out.push(...g.up(args[0], args[1]));
    else if (what === 'cancel') out.push(...g.up(args[0], args[1], true));
    else out.push(...g.timer(...args));
  }
  // moves only as far as the cases need: the last one before each button
  return out.map((a) => Object.entries(a)[0].join(' '));
}

test('one finger: a drag moves the mouse, a tap is a left click, a long press holds the right button', () => {
  for (const { name, events, want } of [
    { name: 'tap', events: [['down', 1, 10, 10, 0], ['up', 1, 100], ['timer', 500]], want: ['move 10,10', 'click left'] },
    { name: 'tap with a small wobble', events: [['down', 1, 10, 10, 0], ['move', 1, 15, 12], ['up', 1, 200]], want: ['move 10,10', 'move 15,12', 'click left'] },
    { name: 'drag', events: [['down', 1, 10, 10, 0], ['move', 1, 60, 10], ['timer', 500], ['move', 1, 10, 10], ['up', 1, 900]],
      want: ['move 10,10', 'move 60,10', 'move 10,10'] },
    { name: 'a timer before the press is long', events: [['down', 1, 10, 10, 0], ['timer', 300], ['up', 1, 340]], want: ['move 10,10', 'click left'] },
    { name: 'drag down', events: [['down', 1, 10, 10, 0], ['move', 1, 10, 40], ['up', 1, 200]], want: ['move 10,10', 'move 10,40'] },
    { name: 'slow lift, no timer yet', events: [['down', 1, 10, 10, 0], ['up', 1, 400]], want: ['move 10,10'] },
    { name: 'long press', events: [['down', 1, 10, 10, 0], ['timer', 499], ['timer', 500], ['timer', 700], ['up', 1, 2000]],
      want: ['move 10,10', 'press right', 'release right'] },
    { name: 'long press, then dragged with the button held', events: [['down', 1, 10, 10, 0], ['timer', 500], ['move', 1, 90, 10], ['up', 1, 900]],
      want: ['move 10,10', 'press right', 'move 90,10', 'release right'] },
    { name: 'cancelled tap', events: [['down', 1, 10, 10, 0], ['cancel', 1, 50]], want: ['move 10,10'] },
    { name: 'cancelled long press', events: [['down', 1, 10, 10, 0], ['timer', 500], ['cancel', 1, 600]], want: ['move 10,10', 'press right', 'release right'] },
  ]) {
    assert.deepEqual(play(events), want, name);
  }
});

test('two fingers: a tap of both is a right click; a tap during a long press adds the left button', () => {
  for (const { name, events, want } of [
    { name: 'two-finger tap', events: [['down', 1, 10, 10, 0], ['down', 2, 50, 10, 60], ['timer', 500], ['up', 2, 150], ['up', 1, 170]],
      want: ['move 10,10', 'click right'] },
    { name: 'two-finger tap, the first finger lifted first', events: [['down', 1, 10, 10, 0], ['down', 2, 50, 10, 60], ['up', 1, 150], ['up', 2, 170]],
      want: ['move 10,10', 'click right'] },
    { name: 'two fingers that move: no click', events: [['down', 1, 10, 10, 0], ['down', 2, 50, 10, 60], ['move', 2, 90, 10], ['up', 2, 150], ['up', 1, 170]],
      want: ['move 10,10'] },
    { name: 'second finger long after the first', events: [['down', 1, 10, 10, 0], ['move', 1, 80, 10], ['down', 2, 50, 10, 600], ['up', 2, 700], ['up', 1, 800]],
      want: ['move 10,10', 'move 80,10'] },
    { name: 'left tap while the right button is held', events: [['down', 1, 10, 10, 0], ['timer', 500], ['down', 2, 50, 10, 800], ['up', 2, 900], ['up', 1, 1500]],
      want: ['move 10,10', 'press right', 'click left', 'release right'] },
    { name: 'a third finger changes nothing', events: [['down', 1, 10, 10, 0], ['down', 2, 50, 10, 30], ['down', 3, 90, 10, 40], ['up', 3, 100], ['up', 2, 150], ['up', 1, 160]],
      want: ['move 10,10', 'click right'] },
  ]) {
    assert.deepEqual(play(events), want, name);
  }
  // Each gesture starts afresh once every finger has lifted.
  assert.deepEqual(play([['down', 1, 10, 10, 0], ['down', 2, 50, 10, 60], ['up', 2, 150], ['up', 1, 170],
    ['down', 3, 20, 20, 1000], ['up', 3, 1100]]), ['move 10,10', 'click right', 'move 20,20', 'click left']);
});

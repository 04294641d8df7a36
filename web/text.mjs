// The text view: the screen's text, to read, copy and hear. It reads the
// last frame at most every TEXT_MS while it is open; the polite live
// region is told only the rows whose text changed (raster's moving bars
// change no text, so they tell nothing).

import { makeFont, decodeText } from '../emulator/screen.mjs';
import { screenRows, changedRows, unpackGlyphs } from './view.mjs';

const TEXT_MS = 300;

// `canvas`: the screen (canvas.mjs), its `frame` the last one drawn;
// `glyphs`: the emulator's font, packed (view.mjs).
export function createTextView({ canvas, glyphs }) {
  const $ = (id) => document.getElementById(id);
  const font = makeFont(unpackGlyphs(glyphs));
  const textView = $('text-view');
  const textToggle = $('text-toggle');
  const textPre = $('screen-text');
  const said = $('screen-said');
  let shownRows = null;
  let textTimer = null;
  let textAt = 0;

  // The rows of text of the last frame, or null in a graphics mode.
  function frameRows() {
    const frame = canvas.frame;
    if (!frame) return null;
    try {
      return screenRows(decodeText(frame, font));
    } catch {
      return null;
    }
  }

  function showText() {
    clearTimeout(textTimer);
    textTimer = null;
    textAt = performance.now();
    const rows = frameRows();
    if (!rows) {
      if (shownRows !== null || !textPre.textContent) textPre.textContent = '(a graphics screen: no text)';
      shownRows = null;
      return;
    }
    const news = changedRows(shownRows, rows);
    const text = rows.join('\n').replace(/\n+$/, '');
    if (textPre.textContent !== text) textPre.textContent = text;
    if (news.length) said.textContent = news.join('\n');
    shownRows = rows;
  }

  // At most every TEXT_MS, and only while the view is open; `now` for the
  // last screen of a program.
  function news(now = false) {
    if (textView.hidden) return;
    if (now) showText();
    else if (textTimer === null) textTimer = setTimeout(showText, Math.max(0, TEXT_MS - (performance.now() - textAt)));
  }

  // Opened, the view comes into sight (it sits below the player).
  textToggle.addEventListener('click', () => {
    textView.hidden = !textView.hidden;
    textToggle.setAttribute('aria-pressed', String(!textView.hidden));
    shownRows = null;
    news(true);
    if (!textView.hidden) textView.scrollIntoView({ block: 'nearest' });
  });
  $('copy-text').addEventListener('click', async () => {
    showText();
    try {
      await navigator.clipboard.writeText(textPre.textContent);
      $('copy-said').textContent = 'copied';
    } catch {
      getSelection().selectAllChildren(textPre);
      $('copy-said').textContent = 'selected: copy it with the keyboard or the menu';
    }
    setTimeout(() => { $('copy-said').textContent = ''; }, 3000);
  });

  return { news, rows: frameRows };
}

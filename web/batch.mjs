// The batch file that runs a program in the page's emulator, and what it
// leaves behind. The emulator tells nothing of a program's start and end:
// the batch file leaves STARTED.TXT just before it starts the program and
// ENDED.TXT with the exit code after it, which the page polls for.
//
// `if errorlevel N` holds for every code of N or more, so the exact code is
// the last N of an ascending ladder that holds. No redirection on an `if`
// line: DOS opens the file even when the condition is false. After the end
// the batch file waits for keys it never shows, so that no prompt looks as
// if it took typing.
const START_FILE = 'STARTED.TXT';
const END_FILE = 'ENDED.TXT';
const VAR = 'DOSPACK_EXIT';

// The lines of the batch file for program `file` (a DOS name), CR LF.
function runBatch(file) {
  const ladder = [];
  for (let n = 1; n <= 255; n++) ladder.push(`if errorlevel ${n} set ${VAR}=${n}`);
  return [
    '@echo off', `echo ${file}>${START_FILE}`, file, `set ${VAR}=0`, ...ladder,
    `echo %${VAR}%>${END_FILE}`, `set ${VAR}=`, ':hold', 'pause>nul', 'goto hold', '',
  ].join('\r\n');
}

// The exit code in the bytes of END_FILE, or null while DOS has not
// written it all (a number, a line end).
function exitCodeOf(bytes) {
  const text = typeof bytes === 'string' ? bytes : new TextDecoder().decode(bytes);
  const m = /^(\d{1,3})\r?\n/.exec(text);
  if (!m) return null;
  const code = Number(m[1]);
  return code <= 255 ? code : null;
}

// What an exit code of the pack's programs says, as README.TXT tells it.
const MEANINGS = {
  0: 'a normal end',
  1: 'not a 386 or later, or not enough memory: nothing was run',
  255: 'ended by Ctrl-Break',
};

// "exit code 1 (not a 386 ...)"; codes the programs never give stand alone.
function exitCodeText(code) {
  const meaning = MEANINGS[code];
  return meaning ? `exit code ${code} (${meaning})` : `exit code ${code}`;
}

export { START_FILE, END_FILE, runBatch, exitCodeOf, exitCodeText };

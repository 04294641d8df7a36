// The batch file that runs a program in the page's emulator, and what it
// leaves behind. The emulator tells nothing of a program's start and end:
// the batch file leaves STARTED.TXT just before it starts the program and
// ENDED.TXT with the exit code after it, which the page polls for.
//
// `if errorlevel N` holds for every code of N or more, so the exact code is
// the last N of an ascending ladder that holds. No redirection on an `if`
// line: DOS opens the file even when the condition is false. Before it
// writes ENDED.TXT, _FRAMES.COM waits for ten frames of the emulated screen
// (FRAMES.ASM): once the page sees the end file it has the program's last
// screen, since the emulator sends its frames in order with its answers.
// After the end the batch file waits for keys it never shows, so that no
// prompt looks as if it took typing.
const START_FILE = 'STARTED.TXT';
const END_FILE = 'ENDED.TXT';
const VAR = 'DOSPACK_EXIT';
const FRAMES_FILE = '_FRAMES.COM';
// nasm -f bin FRAMES.ASM
const FRAMES_COM = Uint8Array.of(
  0xba, 0xda, 0x03, 0xb9, 0x0a, 0x00, 0xec, 0xa8, 0x08, 0x75, 0xfb, 0xec, 0xa8, 0x08, 0x74, 0xfb,
  0xe2, 0xf4, 0xc3,
);

// The files of C: for program `file` (a DOS name) with its bytes
// `contents`: the program, the batch file and its helper.
function runFiles(file, contents) {
  return [
    { path: file, contents },
    { path: FRAMES_FILE, contents: FRAMES_COM.slice() },
    { path: '_RUN.BAT', contents: new TextEncoder().encode(runBatch(file)) },
  ];
}

// The lines of the batch file for program `file` (a DOS name), CR LF.
function runBatch(file) {
  const ladder = [];
  for (let n = 1; n <= 255; n++) ladder.push(`if errorlevel ${n} set ${VAR}=${n}`);
  return [
    '@echo off', `echo ${file}>${START_FILE}`, file, `set ${VAR}=0`, ...ladder,
    FRAMES_FILE, `echo %${VAR}%>${END_FILE}`, `set ${VAR}=`, ':hold', 'pause>nul', 'goto hold', '',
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

export { START_FILE, END_FILE, FRAMES_FILE, FRAMES_COM, runBatch, runFiles, exitCodeOf, exitCodeText };

'use strict';
// Numbers given on a command line: decimal digits only (a sign, an
// exponent, hex or spaces are not numbers here), within a range the
// command documents. Number() alone would take '1e3' and round a long
// string of digits to whatever double is nearest.

// The whole number text stands for when it is one from min to max, or null.
function wholeNumber(text, min, max) {
  if (typeof text !== 'string' || !/^[0-9]+$/.test(text)) return null;
  const n = Number(text);
  return n >= min && n <= max ? n : null;
}

// The same for a number of seconds, which may have a fraction (1.5).
function seconds(text, min, max) {
  if (typeof text !== 'string' || !/^[0-9]+(\.[0-9]+)?$/.test(text)) return null;
  const n = Number(text);
  return n >= min && n <= max ? n : null;
}

module.exports = { wholeNumber, seconds };

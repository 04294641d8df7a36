'use strict';
// Numbers given on a command line: decimal digits only (a sign, an
// exponent, hex or spaces are not numbers here), within a range the
// command documents. Number() alone would take '1e3' and round a long
// string of digits to whatever double is nearest.

// A reader of the numbers whose text matches `form`: the number text
// stands for when it is one from min to max, or null.
const reader = (form) => (text, min, max) => {
  if (typeof text !== 'string' || !form.test(text)) return null;
  const n = Number(text);
  return n >= min && n <= max ? n : null;
};

// A whole number.
const wholeNumber = reader(/^[0-9]+$/);

// A number of seconds, which may have a fraction (1.5).
const seconds = reader(/^[0-9]+(\.[0-9]+)?$/);

module.exports = { wholeNumber, seconds };

'use strict';
// The programs' own texts that more than one suite of tests looks for.

module.exports = {
  // farewell's closing line
  FAREWELL_TEXT: 'Thanks For Watching! .. Greatings From Veldrano.',
};

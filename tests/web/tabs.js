'use strict';
// What the page's suites share: the devices they play on, and one server,
// one browser per device and the screen font, started before the file's
// tests and stopped after them.

const { before, after } = require('node:test');
const { launchBrowser, startServer, openChecked, screenFont } = require('../../browser');

const DESK = { viewport: { width: 1280, height: 800 } };
// An upright touch phone at `scale` device pixels a CSS pixel.
const phone = (scale) => ({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: scale });

// Registers the file's before and after for `devices` ({ name: device, as
// launchBrowser takes it }) and returns { server, open(t, device, suffix) }:
// open gives a fresh tab on that device at the page's url + suffix, whose
// requests are checked and which is closed when test t ends.
function pageTabs(devices) {
  const tabs = { server: null, browsers: {} };
  before(async () => {
    // The screen font is learned here once, not inside a test's wait.
    const [server, , ...launched] = await Promise.all([
      startServer(), screenFont(), ...Object.values(devices).map((d) => launchBrowser(d))]);
    tabs.server = server;
    Object.keys(devices).forEach((name, i) => { tabs.browsers[name] = launched[i]; });
  });
  after(async () => {
    await Promise.all(Object.values(tabs.browsers).map((b) => b.close()));
    await tabs.server?.stop();
  });
  tabs.open = async (t, device, suffix = '') => (await openChecked(t, tabs.browsers[device].context, tabs.server.url + suffix)).page;
  return tabs;
}

module.exports = { DESK, phone, pageTabs };

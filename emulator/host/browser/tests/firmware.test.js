// The page on quorvane's own firmware, no ROM given: it boots, real key events type into it, and
// its canvas is, pixel for pixel, the desktop program's headless screenshot of the same frame
// after the same keys; a snapshot saved in the page and loaded back resumes exactly.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {after, before, test} = require('node:test');
const h = require('./harness');

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(() => h.close(browser, server));

// The text screen's 28 rows of 40 characters, as text.
function screenText(ram) {
  let text = '';
  for (let row = 0; row < 28; row++) {
    for (let col = 0; col < 40; col++) {
      const c = ram[0xBB80 + 40 * row + col] & 0x7F;
      text += c >= 32 && c < 127 ? String.fromCharCode(c) : ' ';
    }
    text += '\n';
  }
  return text;
}

test('typed keys reach the firmware and the canvas equals the desktop screenshot of that frame', async () => {
  const page = await h.open(browser, server);
  await h.type(page, 'hello, oric * 42\n');
  const start = await h.frame(page);
  const shot = await h.holdAt(page, start + 10);
  const ram = Buffer.from(Object.values(await page.evaluate(() => machine.ram())));
  assert.match(screenText(ram), /hello, oric \* 42/i);
  const canvas = await h.canvasPixels(page);
  const keys = await page.evaluate(() => machine.keysAsEvents());
  assert.match(keys, /key #35 down/, 'the H key went down');

  const settings = await h.desktopSettings(page);
  const dir = h.runDesktop(settings, `${keys}${shot} screenshot\n${shot + 1} quit\n`);
  const desktop = h.bmpPixels(path.join(dir, 'Screen1.bmp'));
  assert.deepStrictEqual([canvas.width, canvas.height], [desktop.width, desktop.height]);
  const differing = canvas.rgb.filter((p, i) => p !== desktop.rgb[i]).length;
  assert.strictEqual(differing, 0, `${differing} pixels differ from the desktop's screenshot`);
  fs.rmSync(dir, {recursive: true, force: true});
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a snapshot saved in the page and loaded back resumes exactly', async () => {
  const page = await h.open(browser, server, '?storage=snapshot-test');
  await h.type(page, 'snap\n');
  const saveAt = await h.holdAt(page, (await h.frame(page)) + 5);
  await page.evaluate(() => machine.saveState());
  await h.release(page);
  await page.waitForFunction(() => machine.exists('Dump'));
  // The machine goes on from the save; 100 frames later its memory is the reference.
  const later = await h.holdAt(page, saveAt + 100);
  const reference = Object.values(await page.evaluate(() => machine.ram()));
  // Something else happens, then the snapshot is loaded and given the same 100 frames.
  await h.release(page);
  await h.type(page, 'changed\n');
  const loadAt = await h.holdAt(page, (await h.frame(page)) + 5);
  await page.evaluate(() => machine.loadState());
  await h.release(page);
  await h.holdAt(page, loadAt + 100);
  const resumed = Object.values(await page.evaluate(() => machine.ram()));
  assert.ok(later > saveAt);
  const differing = resumed.filter((b, i) => b !== reference[i]).length;
  assert.strictEqual(differing, 0, `${differing} bytes of RAM differ after the snapshot resumed`);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the page\'s F-key buttons open and close the F1 menu and download an F12 screenshot; F3 has no video, nor its label', async () => {
  const page = await h.open(browser, server, '?storage=keys-test');
  const downloads = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'quorvane-downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  const onScreen = async () => screenText(Buffer.from(Object.values(await page.evaluate(() => machine.ram()))));
  await page.waitForFunction(() => machine.frame() > 60);
  const before = await onScreen();

  const menuShown = (shown) => page.waitForFunction((want) => want === /Emulator menu/.test(
    Array.from(machine.ram().slice(0xBB80, 0xBFE0), (c) => String.fromCharCode(c & 0x7F)).join('')),
  {timeout: 10000, polling: 50}, shown);
  await page.click('.quorvane-fkeys button[title=menu]');
  await menuShown(true);
  // The page cannot record a video: the menu's F-key legend leaves F3's cell blank.
  const legend = (await onScreen()).split('\n').slice(21, 24).join('\n');
  assert.match(legend, /F1 +F2 +F4 +F5/);
  assert.match(legend, /Close +Sound +Speed +Speed/);
  assert.doesNotMatch(legend, /F3|Video/);
  await page.click('.quorvane-fkeys button[title=menu]');
  await menuShown(false);
  assert.strictEqual((await onScreen()).slice(0, 400), before.slice(0, 400), 'the screen is back as it was');

  await page.click('.quorvane-fkeys button[title=screenshot]');
  const shot = path.join(downloads, 'Screen1.bmp');
  for (let i = 0; i < 100 && !fs.existsSync(shot); i++) await new Promise((r) => setTimeout(r, 50));
  const picture = h.bmpPixels(shot);
  assert.deepStrictEqual([picture.width, picture.height], [240, 224]);
  fs.rmSync(downloads, {recursive: true, force: true});

  // F3 records a video on the desktop; the page has no video encoders: it says so and runs on.
  await page.focus('canvas');
  await page.keyboard.down('F3');
  await new Promise((r) => setTimeout(r, 80));
  await page.keyboard.up('F3');
  await page.waitForFunction(() => /^Cannot record a video: the video encoders need the desktop program$/.test(
    document.querySelector('.quorvane-status').textContent), {timeout: 10000, polling: 50});
  const afterF3 = await h.frame(page);
  await page.waitForFunction((f) => machine.frame() > f + 5, {}, afterF3);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the Pause button holds the machine and lets it go on', async () => {
  const page = await h.open(browser, server, '?storage=pause-test');
  const pause = '.quorvane-controls button[title="Pause or go on"]';
  await page.click(pause);
  const held = await h.frame(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.strictEqual(await h.frame(page), held, 'no frame ran while paused');
  await page.click(pause);
  await page.waitForFunction((f) => machine.frame() > f + 5, {}, held);
  await page.close();
});

// @file fill.test.mjs
// @brief The show filling the screen in headless chromium: a 1920 x 1080 window and a phone held upright get a frame
// of their shape, the canvas over the whole window and the band across its whole width on the band's rows, read from
// the window's own pixels; the frame follows a resize. Without fill the 4:3 box is as it was.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startServer, launchBrowser, startShow, waitForFrame, withPage as withPageOf } from './support/harness.mjs';

const kWide = { viewport: { width: 1920, height: 1080 } };
const kPhone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// The frame's rows: the loud band is 202..535 of 768.
const kFrameHeight = 768;
const kBand = [202, 535];

let server;
let wide;
let phone;

before(async () => {
  server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES,
                               referenceFile: null });
  wide = await launchBrowser([], kWide);
  phone = await launchBrowser([], kPhone);
});

after(async () => {
  await wide?.close();
  await phone?.close();
  await server?.close();
});

// The frame width for a window's shape, as the show works it out: 768 w / h to the nearest even number.
const fillWidthFor = (width, height) => 2 * Math.floor((kFrameHeight * width + height) / (2 * height));

const hasNoise = (runs) => runs?.some((run) => run.kind === 'noise');

/// The page on the loud track with fill (by the URL's ?fill, or by ticking the box), the show running windowed.
async function startFilled(page, { byUrl = true } = {}) {
  const url = `${server.url('loud')}${byUrl ? '?fill' : ''}`;
  await startShow(page, url, {}, byUrl ? null : (shown) => shown.check('#fill'));
  assert.ok(hasNoise(await waitForFrame(page, hasNoise)), 'the show draws its band');
}

/// What the window shows, in device pixels, as grey levels: { width, height, grey(x, y) }.
async function windowPixels(page) {
  const png = await page.screenshot({ type: 'png' });
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=width,height', '-of', 'json',
                                                    '-i', 'pipe:0'], { input: png })).streams[0];
  const grey = execFileSync('ffmpeg', ['-v', 'error', '-i', 'pipe:0', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'],
                            { input: png, maxBuffer: 1 << 26 });
  return { width: probe.width, height: probe.height, grey: (x, y) => grey[y * probe.width + x] };
}

/// Whether screen row `y` is noise in every sixteenth of its width (it spans the window), or black all across.
function rowKind({ width, grey }, y) {
  const pieces = 16;
  let black = true;
  let everyPieceNoisy = true;
  for (let piece = 0; piece < pieces; ++piece) {
    const seen = new Set();
    for (let x = Math.floor(piece * width / pieces); x < Math.floor((piece + 1) * width / pieces); ++x) {
      seen.add(grey(x, y));
      if (grey(x, y) !== 0) black = false;
    }
    if (seen.size < 4) everyPieceNoisy = false;
  }
  if (black) return 'black';
  return everyPieceNoisy ? 'noise across' : 'partly noise';
}

/// A window's pixels while a loud frame is on it: the band on its rows across the whole width, black above and
/// below. A frame is taken again (a few times) while the band is not yet on the screenshot.
async function assertBandAcross(page) {
  let shot = null;
  let kinds = null;
  for (let attempt = 0; attempt < 10; ++attempt) {
    shot = await windowPixels(page);
    // Screen rows of frame rows: a few inside the band, and a few outside it above and below.
    const screenRow = (frameRow) => Math.floor((frameRow + 0.5) * shot.height / kFrameHeight);
    kinds = {
      inside: [kBand[0] + 2, 384, kBand[1] - 2].map((row) => rowKind(shot, screenRow(row))),
      outside: [40, kBand[0] - 4, kBand[1] + 4, 700].map((row) => rowKind(shot, screenRow(row))),
    };
    if (kinds.inside.every((kind) => kind === 'noise across')) break;
  }
  assert.deepEqual(kinds, { inside: Array(3).fill('noise across'), outside: Array(4).fill('black') });
  return shot;
}

/// The canvas's frame and where it lies in the window, in CSS pixels.
function canvasPlacement(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('#show canvas');
    const box = canvas.getBoundingClientRect();
    return { frame: [canvas.width, canvas.height], box: [box.left, box.top, box.width, box.height],
             window: [innerWidth, innerHeight], ratio: devicePixelRatio };
  });
}

for (const { name, browser, size, frameWidth } of [
  { name: 'a 1920 x 1080 window', browser: () => wide, size: [1920, 1080], frameWidth: 1366 },
  { name: 'a phone held upright (390 x 844, touch)', browser: () => phone, size: [390, 844], frameWidth: 354 },
]) {
  test(`with ?fill, ${name} gets a ${frameWidth} x 768 frame over the whole window, the band across all of it`,
       () => withPageOf(browser(), async (page) => {
    await startFilled(page);
    assert.equal(fillWidthFor(...size), frameWidth);
    const placement = await canvasPlacement(page);
    assert.deepEqual(placement.window, size);
    assert.deepEqual(placement.frame, [frameWidth, kFrameHeight]);
    assert.deepEqual(placement.box, [0, 0, ...size]);
    const shot = await assertBandAcross(page);
    assert.deepEqual([shot.width, shot.height], size.map((side) => side * placement.ratio));
  }));
}

test('the "fill the screen" box ticked at the settings window fills the window as ?fill does',
     () => withPageOf(wide, async (page) => {
  await startFilled(page, { byUrl: false });
  assert.deepEqual((await canvasPlacement(page)).frame, [1366, kFrameHeight]);
  await assertBandAcross(page);
}));

test('?fill ticks the box, which the visitor can still untick', () => withPageOf(wide, async (page) => {
  await page.goto(`${server.url('loud')}?fill`);
  await page.waitForFunction(() => document.body.dataset.state === 'settings');
  assert.equal(await page.isChecked('#fill'), true);
  await page.uncheck('#fill');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  assert.deepEqual((await canvasPlacement(page)).frame, [1024, kFrameHeight]);
}));

test('with fill the frame follows the window from a wide shape to a tall one and back',
     () => withPageOf(wide, async (page) => {
  await startFilled(page);
  for (const [width, height] of [[800, 1200], [1280, 800], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction((wanted) => document.querySelector('#show canvas').width === wanted,
                               fillWidthFor(width, height), { timeout: 5000 });
    const placement = await canvasPlacement(page);
    assert.deepEqual(placement.box, [0, 0, width, height]);
    await assertBandAcross(page);
  }
}));

test('without fill a 1920 x 1080 window still shows the 1024 x 768 box in its middle',
     () => withPageOf(wide, async (page) => {
  await startShow(page, server.url('loud'));
  assert.ok(hasNoise(await waitForFrame(page, hasNoise)));
  const placement = await canvasPlacement(page);
  assert.deepEqual(placement.frame, [1024, kFrameHeight]);
  assert.deepEqual(placement.box, [448, 156, 1024, 768]);
  const shot = await windowPixels(page);
  assert.equal(rowKind(shot, 540), 'partly noise', 'the band stops short of the window\'s sides');
}));

// @file video-quality.test.mjs
// @brief The page's video keeps the band's grain: the spread of its greys in the page's MP4 at least 0.9 of that in
// morvek-capture's default MP4 of the same frames, at 720p60 and 1080p30, on loud music and on music 12 dB down.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files),
// MORVEK_CAPTURE (the native morvek-capture).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, launchBrowser, waitForState } from './support/harness.mjs';
import { bandSpread } from './support/band-spread.mjs';

let server;
let browser;
let work;

before(async () => {
  server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES,
                               referenceFile: '/dev/null' });
  browser = await launchBrowser();
  work = mkdtempSync(join(tmpdir(), 'morvek-quality-'));
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);
const kSizes = { '720p': [1280, 720], '1080p': [1920, 1080] };
const megabytes = (path) => (statSync(path).size / 1e6).toFixed(2);

/// The page's MP4 of `music` at `size` and `fps`, downloaded into the test's folder.
async function pageVideo(music, size, fps) {
  const page = await browser.newPage();
  try {
    await page.goto(server.url('loud'));
    await waitForState(page, 'settings');
    await page.setInputFiles('#music-file', fixture(music));
    await page.selectOption('#video-size', size);
    await page.selectOption('#video-fps', String(fps));
    await page.click('#make-video');
    await page.waitForFunction(() => ['done', 'cancelled', 'failed'].includes(document.body.dataset.video), null,
                               { timeout: 120000 });
    assert.equal(await page.evaluate(() => document.body.dataset.video), 'done',
                 await page.textContent('#video-status'));
    const [offered] = await Promise.all([page.waitForEvent('download'), page.click('#video-download')]);
    const path = join(work, `page-${size}-${fps}-${music}.mp4`);
    await offered.saveAs(path);
    return path;
  } finally {
    await page.close();
  }
}

for (const { size, fps } of [{ size: '720p', fps: 60 }, { size: '1080p', fps: 30 }]) {
  for (const music of ['band-loud.wav', 'band-soft.wav']) {
    test(`at ${size}${fps} on ${music} the page's MP4 keeps at least 0.9 of the capture's grain in the band`,
         async (t) => {
      const capture = process.env.MORVEK_CAPTURE;
      assert.ok(capture && existsSync(capture), `morvek-capture is built at ${capture}`);
      const captured = join(work, `capture-${size}-${fps}-${music}.mp4`);
      execFileSync(capture, ['--size', size, '--fps', String(fps), '--seconds', 'track', fixture(music), captured],
                   { stdio: 'ignore' });
      const made = await pageVideo(music, size, fps);
      const [width, height] = kSizes[size];
      const theirs = bandSpread(captured, width, height);
      const ours = bandSpread(made, width, height);
      assert.equal(ours.frames, theirs.frames, 'the same frames');
      t.diagnostic(`spread ${ours.spread.toFixed(2)} against ${theirs.spread.toFixed(2)}; `
                   + `${megabytes(made)} MB against ${megabytes(captured)} MB`);
      assert.ok(theirs.spread > 1, `the capture's band has grain: ${theirs.spread}`);
      assert.ok(ours.spread >= 0.9 * theirs.spread,
                `the page's band spreads ${ours.spread.toFixed(2)}, the capture's ${theirs.spread.toFixed(2)}`);
    });
  }
}

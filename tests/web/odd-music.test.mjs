// @file odd-music.test.mjs
// @brief Odd and hostile music files chosen in the page during the show: each plays (the band lights)
// or is refused in one line with the same reason as the desktop show and morvek-capture give, the
// show going on with the music it had; nothing hangs, and a 1 GB file costs the page no memory.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startServer, launchBrowser, waitForFrame, startShow, notes, pageState, withPage, speakerPeak,
} from './support/harness.mjs';
import { oddCases, writeOddFiles, largestRendererBytes } from './support/odd-music.mjs';

const kMemoryBound = 300 * 2 ** 20;  // resident bytes of the page's renderer
const kAnswerMillis = 10000;         // a file not answered by then hangs the page

let server;
let browser;
let odd;

before(async () => {
  odd = writeOddFiles();
  server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  odd?.remove();
});

const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);
const loudBand = (runs) => runs.map((run) => run.kind).join() === 'black,noise,black';
const softBar = (runs) => runs.some((run) => run.kind === 'grey 222');
const noteCount = (page) => page.evaluate(() => document.querySelectorAll('#notes > p').length);
const inUse = (page) => page.evaluate(() => document.getElementById('input-in-use').textContent);

// The soft tone first, so that a file that plays shows by the band it lights.
async function backToSoft(page) {
  await page.setInputFiles('#music-file', fixture('soft.mp3'));
  assert.ok(softBar(await waitForFrame(page, softBar, kAnswerMillis)), 'the soft tone again');
}

test('every odd or hostile file chosen during the show plays or is refused with its reason', () =>
  withPage(browser, async (page) => {
    await startShow(page, server.url('soft'));
    for (const c of oddCases) {
      const name = JSON.stringify(c.file);
      if (c.line === null) await backToSoft(page);
      const before = await noteCount(page);
      let largest = largestRendererBytes();
      const started = Date.now();
      await page.setInputFiles('#music-file', odd.path(c));
      if (c.line === null) {
        const runs = await waitForFrame(page, loudBand, kAnswerMillis);
        assert.ok(loudBand(runs), `${name} lights the band: ${JSON.stringify(runs)}`);
        assert.equal(await inUse(page), `music: ${c.file}`, name);
        if (c.mixWithinFullScale) {
          const peak = await speakerPeak(page);
          assert.ok(peak > 0.2 && peak <= 1, `${name}: the stereo mix peaks at ${peak}`);
        }
      } else {
        for (;;) {
          largest = Math.max(largest, largestRendererBytes());
          if (await noteCount(page) > before) break;
          assert.ok(Date.now() - started < kAnswerMillis, `${name} has no answer after ${kAnswerMillis} ms`);
          await page.waitForTimeout(20);
        }
        assert.equal((await notes(page))[before], c.line, name);
      }
      assert.equal(await noteCount(page), before + (c.line === null ? 0 : 1), `${name}: one line or none`);
      assert.equal(await pageState(page), 'running', name);
      if (c.line !== null) assert.ok(softBar(await waitForFrame(page, softBar)), `${name}: the soft tone goes on`);
      assert.ok(largest < kMemoryBound, `${name}: the renderer holds ${(largest / 2 ** 20).toFixed(0)} MB`);
    }
  }));

// As the desktop show does with a list: each track that cannot play is said in its line and left
// out, and the count leaves it out too.
test('hostile files chosen with a good one are left out of the list, each in its line', () =>
  withPage(browser, async (page) => {
    const chosen = ['one-hz.wav', 'junk.mp3', 'noise.flac'].map((file) => oddCases.find((c) => c.file === file));
    await startShow(page, server.url('soft'));
    await page.setInputFiles('#music-file', chosen.map((c) => odd.path(c)));
    await page.waitForFunction(() => document.getElementById('input-in-use').textContent.startsWith('track '),
      null, { timeout: kAnswerMillis });
    assert.equal(await inUse(page), 'track 1 of 1: junk.mp3');
    assert.deepEqual(await notes(page), [chosen[0].line, chosen[2].line]);
    assert.ok(loudBand(await waitForFrame(page, loudBand, kAnswerMillis)), 'the MP3 behind junk lights the band');
  }));

test('hostile files chosen at the settings window are said in their lines and the page\'s music plays', () =>
  withPage(browser, async (page) => {
    const chosen = ['zeros.wav', 'one-hz.wav'].map((file) => oddCases.find((c) => c.file === file));
    await startShow(page, server.url('soft'), {}, (p) => p.setInputFiles('#music-file', chosen.map((c) => odd.path(c))));
    await page.waitForFunction(() => document.querySelectorAll('#notes > p').length >= 2, null, { timeout: kAnswerMillis });
    assert.deepEqual(await notes(page), chosen.map((c) => c.line));
    assert.ok(softBar(await waitForFrame(page, softBar, kAnswerMillis)), 'the page\'s own soft tone');
  }));

// @file tracks.test.mjs
// @brief The page playing the visitor's music as a list: chosen files and a dropped folder, each track once, in
// turn, the keys, loop, and the end.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startServer, launchBrowser, waitForState, waitForFrame, startShow, notes, dropFolder, withPage as withPageOf,
} from './support/harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const withPage = (body) => withPageOf(browser, body);

const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);
const album = ['one.mp3', 'two.mp3', 'three.mp3'];  // loud, soft, loud; 1.5 s each
const kTrackSeconds = 1.5;
const loudBand = (runs) => runs.map((run) => run.kind).join() === 'black,noise,black';
const softBar = (runs) => runs.some((run) => run.kind === 'grey 222');

// Writes down, in the page, every line that says which track plays and when the show ended.
function recordTracks(page) {
  return page.evaluate(() => {
    window.trackLines = [];
    const line = document.getElementById('input-in-use');
    new MutationObserver(() => {
      const text = line.textContent;
      if (text.startsWith('track ')) window.trackLines.push({ text, at: performance.now() });
    }).observe(line, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      if (document.body.dataset.state === 'running') window.runningAt ??= performance.now();
      if (document.body.dataset.state === 'ended') window.endedAt ??= performance.now();
    }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  });
}

const trackLines = (page) => page.evaluate(() => window.trackLines.map((line) => line.text));

function waitForTrackLine(page, text, timeout = 5000) {
  return page.waitForFunction((wanted) => window.trackLines.some((line) => line.text === wanted), text, { timeout });
}

// The album chosen at once with the file input, before OK.
async function startAlbum(page, settings = {}, query = '') {
  await startShow(page, `${server.url('soft')}${query}`, settings, async (p) => {
    await recordTracks(p);
    await p.setInputFiles('#music-file', album.map(fixture));
    await p.waitForFunction(() => document.getElementById('input-in-use').textContent === 'music: one.mp3');
  });
}

test('three chosen files play in turn, each to its end, and then the show ends', () => withPage(async (page) => {
  await startAlbum(page);
  await waitForTrackLine(page, 'track 2 of 3: two.mp3');
  assert.ok(softBar(await waitForFrame(page, softBar, 2000)), 'the second track is the soft one');
  await waitForTrackLine(page, 'track 3 of 3: three.mp3');
  assert.ok(loudBand(await waitForFrame(page, loudBand, 2000)), 'the third track is loud again');
  await waitForState(page, 'ended', 10000);
  assert.deepEqual(await trackLines(page), ['track 1 of 3: one.mp3', 'track 2 of 3: two.mp3', 'track 3 of 3: three.mp3']);
  const heard = await page.evaluate(() => (window.endedAt - window.runningAt) / 1000);
  assert.ok(heard > 3 * kTrackSeconds - 0.5 && heard < 3 * kTrackSeconds + 3, `the show lasted ${heard} s`);
  assert.deepEqual(await notes(page), []);
}));

test('with loop ticked the list starts again from its first track', () => withPage(async (page) => {
  await startAlbum(page, { loop: true });
  await page.waitForFunction(() => window.trackLines.length >= 4, null, { timeout: 10000 });
  assert.deepEqual((await trackLines(page)).slice(0, 4),
    ['track 1 of 3: one.mp3', 'track 2 of 3: two.mp3', 'track 3 of 3: three.mp3', 'track 1 of 3: one.mp3']);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
}));

test('Right and N go to the next track at once, Left within 3 s back to the one before', () => withPage(async (page) => {
  await startAlbum(page);
  await waitForTrackLine(page, 'track 1 of 3: one.mp3');
  await page.keyboard.press('ArrowRight');
  await waitForTrackLine(page, 'track 2 of 3: two.mp3', 1000);
  assert.ok(softBar(await waitForFrame(page, softBar, 1000)), 'the soft track plays at once');
  await page.keyboard.press('n');
  await waitForTrackLine(page, 'track 3 of 3: three.mp3', 1000);
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => window.trackLines.length === 4, null, { timeout: 1000 });
  assert.equal((await trackLines(page))[3], 'track 2 of 3: two.mp3');
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
}));

test('?shuffle plays every track once in some order and ends', () => withPage(async (page) => {
  await startAlbum(page, {}, '?shuffle');
  await waitForState(page, 'ended', 15000);
  const played = (await trackLines(page)).map((line) => line.replace(/^track \d of 3: /, ''));
  assert.deepEqual([...played].sort(), [...album].sort());
}));

// A folder dropped as a file manager drops one: entries read through, "Album/cover.jpg" beside
// the music, the last track in a subfolder. The core orders them as the desktop does: 2 before
// 10, "Émile" among the E's (its bytes would put it after "zebra"), files before Disc 2.
test('a folder dropped during the show plays its sound files in the order a file manager shows them', () =>
  withPage(async (page) => {
    await startShow(page, server.url('soft'));
    await recordTracks(page);
    await dropFolder(page, 'Album', [
      { folder: 'Album', name: '10 c.mp3', fixture: 'two' }, { folder: 'Album', name: 'cover.jpg' },
      { folder: 'Album', name: 'zebra.mp3', fixture: 'three' }, { folder: 'Album', name: '\u00c9mile.mp3', fixture: 'two' },
      { folder: 'Album', name: '2 b.mp3', fixture: 'one' }, { folder: 'Album/Disc 2', name: '1 a.mp3', fixture: 'three' },
    ]);
    await waitForState(page, 'ended', 25000);
    assert.deepEqual(await trackLines(page), ['track 1 of 5: 2 b.mp3', 'track 2 of 5: 10 c.mp3',
      'track 3 of 5: \u00c9mile.mp3', 'track 4 of 5: zebra.mp3', 'track 5 of 5: 1 a.mp3']);
    assert.deepEqual(await notes(page), [], 'a file that is not sound is passed by without a word');
  }));

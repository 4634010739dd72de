// @file media-session.test.mjs
// @brief The page as a media player: the Media Session's metadata from the tracks' tags, its action
// handlers passing play, pause, next track and stop to the show, and Space pausing the page's show.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startServer, launchBrowser, waitForState, startShow, notes, throughout, withPage as withPageOf,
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

// Keeps every handler the page gives the Media Session, so that the test can act as the browser's
// controls do; the browser still gets them.
function recordHandlers(page) {
  return page.addInitScript(() => {
    window.mediaHandlers = {};
    const session = navigator.mediaSession;
    const set = session.setActionHandler.bind(session);
    session.setActionHandler = (name, handler) => {
      if (handler) window.mediaHandlers[name] = handler; else delete window.mediaHandlers[name];
      set(name, handler);
    };
  });
}

const metadata = (page) => page.evaluate(() => {
  const shown = navigator.mediaSession.metadata;
  return shown && { title: shown.title, artist: shown.artist, album: shown.album,
    artwork: shown.artwork.map((image) => image.type) };
});

const playerState = (page) => page.evaluate(() => ({
  player: document.body.dataset.player, session: navigator.mediaSession.playbackState,
  elementPaused: morvekAudio.music?.element.paused,
}));

// A sum over the canvas's band, which the noise of a loud track changes every frame.
const canvasSum = (page) => page.evaluate(() => {
  const canvas = document.querySelector('#show canvas');
  const data = canvas.getContext('2d').getImageData(0, 202, canvas.width, 334).data;
  let sum = 0;
  for (let i = 0; i < data.length; i += 4) sum = (sum * 31 + data[i]) >>> 0;
  return sum;
});

const act = (page, name) => page.evaluate((action) => window.mediaHandlers[action](), name);

test('the tracks\' tags, the handlers, pause, play, Space, next track and stop', () => withPage(async (page) => {
  await recordHandlers(page);
  await startShow(page, server.url('soft'), {}, async (p) => {
    await p.setInputFiles('#music-file', ['first.mp3', 'second.mp3'].map(fixture));
    await p.waitForFunction(() => document.getElementById('input-in-use').textContent === 'music: first.mp3');
  });
  await page.waitForFunction(() => navigator.mediaSession.metadata?.title === 'First Song', null, { timeout: 10000 });
  assert.deepEqual(await metadata(page),
    { title: 'First Song', artist: 'The Testers', album: 'Fixtures', artwork: ['image/png'] });
  assert.deepEqual(Object.keys(await page.evaluate(() => window.mediaHandlers)).sort(),
    ['nexttrack', 'pause', 'play', 'previoustrack', 'stop']);
  assert.equal(await page.evaluate(() => document.getElementById('input-in-use').textContent),
    'track 1 of 2: First Song \u2014 The Testers');
  assert.deepEqual(await playerState(page), { player: 'playing', session: 'playing', elementPaused: false });

  await act(page, 'pause');
  await page.waitForFunction(() => document.body.dataset.player === 'paused', null, { timeout: 5000 });
  assert.deepEqual(await playerState(page), { player: 'paused', session: 'paused', elementPaused: true });
  const held = await canvasSum(page);
  // Many frames of a show that plays.
  await throughout(page, 300, async () => assert.equal(await canvasSum(page), held, 'the paused show holds its last frame'));

  await act(page, 'play');
  await page.waitForFunction(() => document.body.dataset.player === 'playing', null, { timeout: 5000 });
  assert.equal((await playerState(page)).elementPaused, false);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.body.dataset.player === 'paused', null, { timeout: 5000 });
  await page.keyboard.press('k');
  await page.waitForFunction(() => document.body.dataset.player === 'playing', null, { timeout: 5000 });

  await act(page, 'nexttrack');
  await page.waitForFunction(() => navigator.mediaSession.metadata?.title === 'Second Song', null, { timeout: 5000 });
  assert.deepEqual(await metadata(page),
    { title: 'Second Song', artist: 'The Testers', album: 'Fixtures', artwork: [] });
  assert.equal(await page.evaluate(() => document.getElementById('input-in-use').textContent),
    'track 2 of 2: Second Song \u2014 The Testers');

  await act(page, 'stop');
  await waitForState(page, 'ended', 5000);
  assert.equal(await page.evaluate(() => navigator.mediaSession.metadata), null);
  assert.deepEqual(await page.evaluate(() => window.mediaHandlers), {});
  assert.deepEqual(await notes(page), []);
}));

test('the page\'s own music in its cycle sets no media session and Space does nothing', () =>
  withPage(async (page) => {
    await recordHandlers(page);
    await startShow(page, server.url('loud'));
    await page.keyboard.press(' ');
    // Watched until the key has been read, frames later.
    await throughout(page, 300, async () => {
      assert.equal(await page.evaluate(() => navigator.mediaSession.metadata), null);
      assert.deepEqual(await page.evaluate(() => window.mediaHandlers), {});
      assert.equal(await page.evaluate(() => morvekAudio.music.element.paused), false);
    });
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
  }));

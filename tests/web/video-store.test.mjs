// @file video-store.test.mjs
// @brief The page's videos in the origin's storage and their downloads: a second tab leaves the first tab's video
// alone, a link whose file has gone says so, the download keeps the music's name whatever it holds, and the lines
// about a video quote a name as the show's lines do.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, waitForState } from './support/harness.mjs';

let server;
let served;   // the page's download worker serves the link
let blobbed;  // no service worker: the link is a blob URL

before(async () => {
  server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES,
                               referenceFile: '/dev/null' });
  served = await launchBrowser();
  blobbed = await launchBrowser([], { serviceWorkers: 'block' });
});

after(async () => {
  await served?.close();
  await blobbed?.close();
  await server?.close();
});

const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);

/// A fresh page of `browser` with its settings window up, closed however `body` ends.
async function atSettings(browser, body) {
  const page = await browser.newPage();
  try {
    await page.goto(server.url('loud'));
    await waitForState(page, 'settings');
    await body(page);
  } finally {
    await page.close();
  }
}

/// Chooses the 1.5-second one.mp3 under `name` and makes its video; resolves once it is done.
async function makeVideo(page, name = 'one.mp3') {
  await page.setInputFiles('#music-file', { name, mimeType: 'audio/mpeg', buffer: readFileSync(fixture('one.mp3')) });
  await page.click('#make-video');
  await page.waitForFunction(() => ['done', 'failed', 'cancelled'].includes(document.body.dataset.video), null,
                             { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.body.dataset.video), 'done',
               await page.textContent('#video-status'));
}

/// The names in the origin's private folder of videos.
function storedVideos(page) {
  return page.evaluate(async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('morvek-videos', { create: true });
    const names = [];
    for await (const name of folder.keys()) names.push(name);
    return names;
  });
}

/// The offered video taken as the browser's download: its suggested name.
async function downloadName(page) {
  const [offered] = await Promise.all([page.waitForEvent('download', { timeout: 30000 }),
                                       page.click('#video-download')]);
  const name = offered.suggestedFilename();
  await offered.cancel();
  return name;
}

for (const [kind, browser] of [['the download worker\'s', () => served], ['a blob URL', () => blobbed]]) {
  test(`a tab opened while another keeps its video leaves that video, whose link (${kind}) still downloads it`,
       () => atSettings(browser(), async (first) => {
    await makeVideo(first);
    const kept = await storedVideos(first);
    assert.equal(kept.length, 1);
    await atSettings(browser(), async (second) => {
      await second.evaluate(() => morvekVideoStore.cleared);
      assert.deepEqual(await storedVideos(second), kept, 'the second tab left the first one\'s video');
    });
    assert.equal(await downloadName(first), 'one.mp4');
  }));

  test(`a video left by a tab that has closed goes when a new tab opens (${kind})`, async () => {
    let left;
    await atSettings(browser(), async (page) => {
      await makeVideo(page);
      [left] = await storedVideos(page);
    });
    await atSettings(browser(), async (page) => {
      await page.evaluate(() => morvekVideoStore.cleared);
      assert.ok(!(await storedVideos(page)).includes(left), 'the closed tab\'s video is gone');
    });
  });

  test(`a link whose file has gone says so in the page (${kind})`, () => atSettings(browser(), async (page) => {
    await makeVideo(page);
    // As when the visitor clears the site's storage.
    await page.evaluate(async () => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('morvek-videos');
      for await (const name of folder.keys()) await folder.removeEntry(name);
    });
    await page.click('#video-download');
    await page.waitForFunction(() => document.getElementById('video-status').textContent.includes('no longer kept'),
                               null, { timeout: 10000 });
    assert.equal(await page.textContent('#video-status'), 'one.mp4 is no longer kept in the browser (its storage '
                 + 'was cleared): make the video again to download it.');
    assert.equal(await page.isVisible('#video-download'), false, 'the link is withdrawn');
  }));
}

// Names the browser keeps as they are, and names with what a file system or the header's own syntax refuses.
for (const { music, download } of [
  { music: "Don't Stop.mp3", download: "Don't Stop.mp4" },
  { music: "' ( ) ! ; , & = % # mixed.mp3", download: "' ( ) ! ; , & = % # mixed.mp4" },
  { music: 'Café Déjà Vu 🎵.mp3', download: 'Café Déjà Vu 🎵.mp4' },
  { music: 'AC\\DC "Back" *1*.mp3', download: null },
]) {
  test(`music named ${JSON.stringify(music)} makes a video that downloads under its name`,
       () => atSettings(served, async (page) => {
    await makeVideo(page, music);
    const [stored] = await storedVideos(page);
    assert.match(stored, /^video-[0-9a-f-]{36}$/, 'stored under a name of the page\'s own');
    const name = await downloadName(page);
    if (download) {
      assert.equal(name, download);
    } else {
      // The browser gives a name that its file system refuses a character of its own: the rest is the music's.
      assert.match(name, /^AC.DC .Back. .1.\.mp4$/);
    }
  }));
}

test('the lines about a video quote a name as the show\'s lines do', () => atSettings(served, async (page) => {
  await makeVideo(page, 'tab\there.mp3');
  const quoted = "'tab'$'\\t''here.mp4'";
  assert.equal(await page.textContent('#video-status'), `${quoted} is ready.`);
  assert.equal(await page.textContent('#video-download'), `download ${quoted}`);
}));

test('while a video renders its status line, which a screen reader reads out, changes only every few seconds or '
     + 'at each tenth of the way', () => atSettings(served, async (page) => {
  await page.evaluate(() => {
    window.statusChanges = 0;
    new MutationObserver(() => { window.statusChanges += 1; })
      .observe(document.getElementById('video-status'), { childList: true, characterData: true, subtree: true });
  });
  await page.setInputFiles('#music-file', fixture('video.wav'));
  await page.click('#make-video');
  await page.waitForFunction(() => document.body.dataset.video === 'done', null, { timeout: 60000 });
  // "starting…", at most one line a tenth of the way, and "… is ready.".
  const changes = await page.evaluate(() => window.statusChanges);
  assert.ok(changes <= 12, `the status line changed ${changes} times during a 4-second video`);
}));

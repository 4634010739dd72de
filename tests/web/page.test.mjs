// @file page.test.mjs
// @brief The page in headless chromium: settings window, frames on the canvas, sound, states.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files),
// MORVEK_PICTURE_REFERENCE (ImageMagick's 8-bit grey decode of the embedded picture).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startServer, launchBrowser, waitForState, pageState, frameRows, waitForFrame, startShow, kHeight, notes, bandMean,
  dropFile, speakerPeak, throughout, withPage as withPageOf,
} from './support/harness.mjs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// The settings window's template as the show's header has it, from the page's constants module.
const { ControlKind, kSettingsClientRect, kSettingsControls } = await import(
  pathToFileURL(join(process.env.MORVEK_WEB_DIR, 'morvek-constants.js')).href);

let server;
let browser;

before(async () => {
  server = await startServer({
    webDir: process.env.MORVEK_WEB_DIR,
    fixturesDir: process.env.MORVEK_WEB_FIXTURES,
    referenceFile: process.env.MORVEK_PICTURE_REFERENCE,
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const withPage = (body) => withPageOf(browser, body);

const isBlack = (run) => run.kind === 'black';
const loudBand = (runs) => runs.map((run) => run.kind).join() === 'black,noise,black';
const softBar = (runs) => runs.some((run) => run.kind === 'grey 222');
const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);
// The loud fixture as the page's server has it, for the page to fetch and drop.
const loudOnServer = '/loud/noise004_040930_.mp3';
const hasNoise = (runs) => runs.some((run) => run.kind === 'noise');
const rows = (from, to, kind) => ({ from, to, kind });

test('settings window shows its caption and texts with the focus on sound', () => withPage(async (page) => {
  await page.goto(server.url('loud'));
  await waitForState(page, 'settings');
  const window = await page.evaluate(() => {
    const settings = document.getElementById('settings');
    return {
      caption: settings.querySelector('.caption').textContent,
      texts: [...settings.querySelectorAll('.client .label')].map((label) => label.textContent),
      focused: [...settings.querySelectorAll('.focused')].map((control) => control.dataset.id),
      ticked: [...settings.querySelectorAll('.checked')].map((control) => control.dataset.id),
      buttons: settings.querySelectorAll('button:not([data-id="1"]), [aria-label="Close"]').length,
    };
  });
  assert.equal(window.caption, '"who cares? idiot! i certainly don\'t."');
  // In the page as they stand, row by row and left to right, as Tab reaches them: OK after the boxes.
  assert.deepEqual(window.texts, ['fullscreen', 'loop', 'sound', 'PAiN', 'contains loud noise! beware your ears!', 'OK']);
  assert.deepEqual(window.focused, ['1000']);
  assert.deepEqual(window.ticked.sort(), ['1000', '1001']);
  assert.equal(window.buttons, 0, 'no close box');
}));

test('settings window is laid out from the template in dialog units of its font', () => withPage(async (page) => {
  await page.goto(server.url('loud'));
  await waitForState(page, 'settings');
  // Template rectangles in dialog units: x and width in quarters of the average
  // character width, y and height in eighths of the font height.
  const template = { client: kSettingsClientRect };
  for (const { id, kind, rect } of kSettingsControls) template[kind === ControlKind.staticText ? 'warning' : id] = rect;
  const layout = await page.evaluate(() => {
    const client = document.querySelector('#settings .client');
    const context = document.createElement('canvas').getContext('2d');
    context.font = client.style.font;
    const metrics = context.measureText('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz');
    const rect = (element) => [element.offsetLeft, element.offsetTop, element.offsetWidth, element.offsetHeight];
    const controls = { client: [0, 0, client.clientWidth, client.clientHeight], warning: rect(client.querySelector('.static-text')) };
    for (const element of client.querySelectorAll('[data-id]')) controls[element.dataset.id] = rect(element);
    return {
      sampleWidth: Math.round(metrics.width),
      height: Math.ceil(metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent),
      controls,
    };
  });
  assert.deepEqual(Object.keys(layout.controls).sort(), Object.keys(template).sort(), 'the template\'s controls, and no others');
  const average = Math.floor((Math.floor(layout.sampleWidth / 26) + 1) / 2);
  const scaled = (units, size, per) => Math.floor((units * size + per / 2) / per);
  for (const [name, [x, y, width, height]] of Object.entries(template)) {
    const expected = [scaled(x, average, 4), scaled(y, layout.height, 8), scaled(width, average, 4), scaled(height, layout.height, 8)];
    assert.deepEqual(layout.controls[name], expected, name);
  }
}));

test('Tab and Shift+Tab move the focus through the boxes in the order they stand and Space ticks when it comes up',
     () => withPage(async (page) => {
  await page.goto(server.url('loud'));
  await waitForState(page, 'settings');
  // The page's own focus, on a box of the window; the whole cycle through the page is in reach.test.mjs.
  const focused = () => page.evaluate(() => document.activeElement?.closest('#settings [data-id]')?.dataset.id);
  assert.equal(await focused(), '1000', 'sound first');
  // Left to right: fullscreen 1001, loop 1002, sound 1000, PAiN 1006.
  const steps = [['Tab', '1006'], ['Shift+Tab', '1000'], ['Shift+Tab', '1002'], ['Shift+Tab', '1001'],
                 ['Tab', '1002']];
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    assert.equal(await focused(), expected, `after ${key}`);
  }
  // Space acts when it comes up, once however long it is held.
  const loopTicked = () => page.evaluate(() => document.querySelector('#settings [data-id="1002"]').classList.contains('checked'));
  await page.keyboard.down('Space');
  await page.keyboard.down('Space');
  assert.equal(await loopTicked(), false, 'still held');
  await page.keyboard.up('Space');
  await page.waitForFunction(() => document.querySelector('#settings [data-id="1002"]').classList.contains('checked'),
                             null, { timeout: 5000 });
  assert.equal(await page.locator('#settings [data-id="1002"] input').isChecked(), true, 'the box itself is ticked');
}));

test('Escape in the settings window cancels', () => withPage(async (page) => {
  await page.goto(server.url('loud'));
  await waitForState(page, 'settings');
  await page.keyboard.press('Escape');
  await waitForState(page, 'cancelled');
  assert.equal(await page.locator('#status').isVisible(), true);
  assert.equal(await page.locator('#show canvas').count(), 0, 'no show without OK');
}));

test('Enter on a loud track shows noise on rows 202..535 and black elsewhere', () => withPage(async (page) => {
  await startShow(page, server.url('loud'));
  const runs = await waitForFrame(page, hasNoise);
  assert.deepEqual(runs, [rows(0, 201, 'black'), rows(202, 535, 'noise'), rows(536, kHeight - 1, 'black')]);
  assert.equal(await page.locator('#show canvas').evaluate((canvas) => getComputedStyle(canvas).cursor), 'none');
}));

test('a quiet 5383 Hz tone shows grey 222 on rows 339..398', () => withPage(async (page) => {
  await startShow(page, server.url('soft'));
  const runs = await waitForFrame(page, (seen) => !seen.every(isBlack));
  assert.deepEqual(runs, [rows(0, 338, 'black'), rows(339, 398, 'grey 222'), rows(399, kHeight - 1, 'black')]);
}));

test('PAiN on a soft track shows every pixel of the embedded picture shifted right by 2', () => withPage(async (page) => {
  await startShow(page, server.url('soft'), { painMode: true });
  await waitForFrame(page, (seen) => !seen.every(isBlack));
  const mismatch = await page.evaluate(async () => {
    const reference = new Uint8Array(await (await fetch('/reference/picture.gray')).arrayBuffer());
    const canvas = document.querySelector('#show canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (reference.length !== canvas.width * canvas.height) return `reference has ${reference.length} pixels`;
    for (let i = 0; i < reference.length; ++i) {
      const expected = reference[i] >> 2;
      if (data[4 * i] !== expected || data[4 * i + 1] !== expected || data[4 * i + 2] !== expected) {
        return `pixel ${i % canvas.width},${Math.floor(i / canvas.width)}: ${data[4 * i]}, expected ${expected}`;
      }
    }
    return null;
  });
  assert.equal(mismatch, null);
}));

test('Escape ends the show', () => withPage(async (page) => {
  await startShow(page, server.url('loud'));
  await waitForFrame(page, hasNoise);
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assert.equal(await page.locator('#status').isVisible(), true);
  assert.equal(await page.evaluate(() => morvekAudio.context), null, 'audio released');
}));

for (const { sound, audible } of [{ sound: true, audible: true }, { sound: false, audible: false }]) {
  test(`sound ${sound ? 'on plays' : 'off mutes'} the music while the picture follows it`, () => withPage(async (page) => {
    await startShow(page, server.url('alternating'), { sound });
    // A second of loud sound, then a second of the soft tone: both frames must come up.
    assert.ok(loudBand(await waitForFrame(page, loudBand)), 'a loud frame');
    assert.ok(softBar(await waitForFrame(page, softBar)), 'a soft frame');
    assert.ok(loudBand(await waitForFrame(page, loudBand)), 'loud again');
    const peak = await speakerPeak(page);
    if (audible) assert.ok(peak > 0.05, `peak ${peak}`);
    else assert.equal(peak, 0);
  }));
}

// The page's own music cannot be played: a line names it and says why, and the show runs black.
for (const { fixture, reason } of [
  { fixture: 'missing', reason: (folder) => `noise004_040930_.mp3 is not in ${folder}` },
  { fixture: 'empty', reason: () => 'noise004_040930_.mp3 is empty' },
  { fixture: 'text', reason: () => 'noise004_040930_.mp3 is not a sound file the show can play' },
]) {
  test(`${fixture} music is named with its reason, the show is black and Escape ends it`, () => withPage(async (page) => {
    await startShow(page, server.url(fixture));
    const folder = new URL('.', server.url(fixture)).href;
    assert.deepEqual(await notes(page), [`no music: ${reason(folder)}`]);
    await throughout(page, 1000, async () => assert.deepEqual(await frameRows(page), [rows(0, kHeight - 1, 'black')]));
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
  }));
}

test('opened from disk the page says it must be served over http and fails', () => withPage(async (page) => {
  await page.goto(`file://${process.env.MORVEK_WEB_DIR}/index.html`);
  await waitForState(page, 'failed', 5000);
  const line = await page.locator('#status').textContent();
  assert.match(line, /served over http/);
  assert.match(line, /make web-run/);
}));

for (const file of ['morvek.js', 'morvek.wasm']) {
  test(`a server without ${file} gives a line naming it and fails`, () => withPage(async (page) => {
    await page.route(`**/${file}`, (route) => route.fulfill({ status: 404, body: '' }));
    await page.goto(server.url('loud'));
    await waitForState(page, 'failed', 10000);
    const line = await page.locator('#status').textContent();
    assert.ok(line.startsWith(`The show could not be loaded: ${file} `), line);
  }));
}

// The .wasm held back as a slow server would: the page says it is loading from the first
// moment, and Escape meanwhile cancels as it would in the settings window.
for (const { escape, final } of [{ escape: false, final: 'settings' }, { escape: true, final: 'cancelled' }]) {
  test(`loading comes before the settings window and Escape then ${escape ? 'cancels' : 'is not needed'}`, () => withPage(async (page) => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    let served = false;
    await page.route('**/morvek.wasm', async (route) => {
      await held;
      await route.continue();
      served = true;
    });
    await page.goto(server.url('loud'));
    assert.equal(await pageState(page), 'loading');
    assert.equal(await page.locator('#status').textContent(), 'loading…');
    assert.equal(await page.locator('#status').isVisible(), true);
    await throughout(page, 500, async () =>
      assert.equal(await pageState(page), 'loading', 'still loading while the server holds the .wasm'));
    if (escape) await page.keyboard.press('Escape');
    release();
    await waitForState(page, final);
    if (escape) {
      // Let the show come up to where the settings window would open.
      const end = Date.now() + 5000;
      while (!served && Date.now() < end) await page.waitForTimeout(50);
      assert.ok(served, 'the .wasm was served once released');
      await throughout(page, 1000, async () => {
        assert.equal(await pageState(page), 'cancelled');
        assert.equal(await page.locator('#settings').isVisible(), false);
      });
      assert.equal(await page.locator('#status').textContent(), 'The settings window was cancelled.');
    } else {
      assert.equal(await page.locator('#status').isVisible(), false, 'the loading line goes with the window');
    }
  }));
}

test('a two-hour MP3 plays within a few seconds of OK', () => withPage(async (page) => {
  await page.goto(server.url('long'));
  await waitForState(page, 'settings', 10000);
  await page.keyboard.press('Enter');
  const pressed = Date.now();
  // Decoded whole, this file would take longer than the bound or fail; streamed, it shows in
  // about half a second (bench/web/page-music-start.mjs). The bound leaves room for a loaded machine.
  const runs = await waitForFrame(page, hasNoise, 10000);
  const seconds = (Date.now() - pressed) / 1000;
  assert.ok(hasNoise(runs), `no loud frame after ${seconds} s`);
  assert.ok(seconds < 5, `first loud frame after ${seconds} s`);
  assert.deepEqual(await notes(page), []);
}));

// A browser without what the show hears through gets a line of the page's own, not the desktop's engine message.
for (const { without, breakIt, line } of [
  { without: 'AudioWorklet', breakIt: () => { delete window.AudioWorkletNode; },
    line: /^This browser cannot play the show: its Web Audio has no AudioWorklet, through which the show hears the music\./ },
  { without: 'MP3', breakIt: () => { HTMLMediaElement.prototype.canPlayType = () => ''; },
    line: /^This browser cannot play the show: it plays no MP3/ },
]) {
  test(`a browser without ${without} gets the page's own line and fails`, () => withPage(async (page) => {
    await page.addInitScript(breakIt);
    await page.goto(server.url('loud'));
    await waitForState(page, 'failed');
    assert.match(await page.textContent('#status'), line);
    assert.equal(await page.locator('#message').isVisible(), false, 'no message box of the desktop\'s');
    assert.equal(await page.locator('#settings').isVisible(), false);
  }));
}

test('a canvas that cannot draw ends the show through the display error, with its message', () => withPage(async (page) => {
  await page.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    // Only the show's 1024-pixel canvas; the settings window measures its font on another.
    HTMLCanvasElement.prototype.getContext = function (...args) {
      return this.width === 1024 ? null : getContext.apply(this, args);
    };
  });
  await page.goto(server.url('loud'));
  await waitForState(page, 'settings');
  await page.keyboard.press('Enter');
  await waitForState(page, 'failed');
  const message = await page.evaluate(() => ({
    caption: document.querySelector('#message .caption').textContent,
    text: document.querySelector('#message .text').textContent,
  }));
  assert.deepEqual(message, { caption: 'morvek', text: 'this browser gives the page no 2D canvas' });
}));

test('fullscreen ticked asks the browser for full screen', () => withPage(async (page) => {
  await startShow(page, server.url('loud'), { fullscreen: true });
  await page.waitForFunction(() => document.fullscreenElement?.id === 'show', null, { timeout: 5000 });
  assert.equal(await pageState(page), 'running');
}));

test('fullscreen not ticked shows a 1024 x 768 canvas centred in the page', () => withPage(async (page) => {
  await startShow(page, server.url('loud'), { fullscreen: false });
  const placement = await page.evaluate(() => {
    const box = document.querySelector('#show canvas').getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height,
             viewWidth: innerWidth, viewHeight: innerHeight, fullscreen: document.fullscreenElement !== null };
  });
  assert.deepEqual(placement, {
    left: (placement.viewWidth - 1024) / 2, top: (placement.viewHeight - 768) / 2, width: 1024, height: 768,
    viewWidth: placement.viewWidth, viewHeight: placement.viewHeight, fullscreen: false,
  });
}));

const giveLoud = {
  chosen: (page) => page.setInputFiles('#music-file', fixture('loud.mp3')),
  dropped: (page) => dropFile(page, { name: 'loud.mp3', url: loudOnServer }),
};

// The visitor's own file in place of the page's soft tone: before OK it is what the show
// starts with, during the show it takes over from the next frames.
for (const { how, when } of [
  { how: 'chosen', when: 'at the settings window' }, { how: 'dropped', when: 'at the settings window' },
  { how: 'dropped', when: 'during the show' },
]) {
  test(`a loud file ${how} ${when} turns the soft show into the band`, () => withPage(async (page) => {
    if (when === 'during the show') {
      await startShow(page, server.url('soft'));
      assert.ok(softBar(await waitForFrame(page, softBar)), 'the soft tone first');
      await giveLoud[how](page);
    } else {
      await startShow(page, server.url('soft'), {}, async () => {
        await giveLoud[how](page);
        await page.waitForFunction(() => document.getElementById('input-in-use').textContent === 'music: loud.mp3');
      });
      const first = await waitForFrame(page, (runs) => !runs.every(isBlack));
      assert.ok(loudBand(first), `first frame ${JSON.stringify(first)}`);
    }
    assert.ok(loudBand(await waitForFrame(page, loudBand)), 'the band');
    assert.equal(await page.evaluate(() => document.body.dataset.input), 'file');
    assert.deepEqual(await notes(page), []);
  }));
}

// A file that cannot be played says why in a line, and the music that was there goes on.
for (const { how, give, line } of [
  { how: 'chosen at the settings window', line: 'cannot play empty.mp3: it is empty',
    give: (page) => page.setInputFiles('#music-file', fixture('empty.mp3')) },
  { how: 'dropped at the settings window', line: 'cannot play words.txt: not a sound file the show can play',
    give: (page) => dropFile(page, { name: 'words.txt', text: 'These are words, not sound.' }) },
]) {
  test(`an unplayable file ${how} gives a line and the page's music plays`, () => withPage(async (page) => {
    await startShow(page, server.url('loud'), {}, async () => {
      await give(page);
      await page.waitForFunction(() => document.querySelectorAll('#notes > p').length > 0);
    });
    assert.deepEqual(await notes(page), [line]);
    assert.ok(loudBand(await waitForFrame(page, loudBand)), 'the page\'s own music');
  }));
}

test('an unplayable file dropped during the show gives a line and the show goes on', () => withPage(async (page) => {
  await startShow(page, server.url('soft'));
  assert.ok(softBar(await waitForFrame(page, softBar)));
  await dropFile(page, { name: 'words.txt', text: 'These are words, not sound.' });
  await page.waitForFunction(() => document.querySelectorAll('#notes > p').length > 0, null, { timeout: 5000 });
  assert.deepEqual(await notes(page), ['cannot play words.txt: not a sound file the show can play']);
  // The show runs on over the stretch; the four-second tone may loop with a frame's gap meanwhile.
  await throughout(page, 500, async () => assert.equal(await pageState(page), 'running'));
  assert.ok(softBar(await waitForFrame(page, softBar)), 'still the soft tone');
}));

// How bright the band of a quiet track (the loud one 30 dB down) is once the show is running.
async function quietBandMean(page, query, control) {
  await startShow(page, `${server.url('quiet')}${query}`, {}, control ? (p) => p.selectOption('#gain', control) : null);
  assert.ok(hasNoise(await waitForFrame(page, hasNoise)), 'a band');
  await page.waitForTimeout(1000);
  const means = [];
  for (let i = 0; i < 5; ++i) {
    means.push(await bandMean(page));
    await page.waitForTimeout(100);
  }
  return means.sort((a, b) => a - b)[2];
}

test('the gain from the URL or the control brightens a quiet track; a bad value keeps gain 1 with a line', async () => {
  const cases = [
    { name: 'none', query: '', control: null, shown: '1', lines: [] },
    { name: 'abc', query: '?gain=abc', control: null, shown: '1',
      lines: ['gain "abc" is not a number from 0.25 to 64, or auto: the show uses gain 1'] },
    { name: 'auto', query: '?gain=auto', control: null, shown: 'auto', lines: [] },
    { name: 'control 8', query: '', control: '8', shown: '8', lines: [] },
    { name: 'URL 8', query: '?gain=8', control: null, shown: '8', lines: [] },
  ];
  const mean = {};
  for (const c of cases) {
    await withPage(async (page) => {
      mean[c.name] = await quietBandMean(page, c.query, c.control);
      assert.equal(await page.locator('#gain').inputValue(), c.shown, c.name);
      assert.deepEqual(await notes(page), c.lines, c.name);
    });
  }
  assert.ok(mean.none < 5, `dim without a gain: ${mean.none}`);
  assert.ok(Math.abs(mean.abc - mean.none) < 0.5, `abc ${mean.abc} as without a gain ${mean.none}`);
  assert.ok(mean.auto >= 50 && mean.auto <= 110, `auto ${mean.auto}`);
  assert.ok(mean['control 8'] > 6 * mean.none, `control 8: ${mean['control 8']} against ${mean.none}`);
  assert.ok(Math.abs(mean['control 8'] - mean['URL 8']) < 0.5, `control ${mean['control 8']}, URL ${mean['URL 8']}`);
});

/// The light of one region in every frame the show draws over `ms` milliseconds, with the time it was drawn: the mean
/// relative luminance of the pixels of the region a sixth of the frame each way at the middle of the band (column 5,
/// row 4 of the 11 by 11 the limiter follows), as the flash measure reads it. The frame is read as the show hands it to
/// the canvas, in the same task as the show's clock was read for it, so a busy machine that runs the page late cannot
/// crowd swings that the limiter saw a second apart.
function bandGreys(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const frames = [];
    const linear = Array.from({ length: 256 }, (_, value) => {
      const c = value / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    const show = window.morvekShow;
    const showFrame = show.showFrame;
    show.showFrame = function (rgba, width, height) {
      const across = Math.floor(width / 6);
      const down = Math.floor(height / 6);
      const left = 5 * Math.floor(across / 2);
      const top = 4 * Math.floor(down / 2);
      let light = 0;
      let grey = 0;
      for (let y = top; y < top + down; ++y) {
        for (let x = left, i = 4 * (y * width + left); x < left + across; ++x, i += 4) {
          light += linear[rgba[i]];  // grey: red, green and blue alike
          grey += rgba[i];
        }
      }
      frames.push({ at: performance.now(), light: light / (across * down), grey: grey / (across * down) });
      return showFrame.call(this, rgba, width, height);
    };
    setTimeout(() => { show.showFrame = showFrame; resolve(frames); }, ms);
  }), ms);
}

/// The most transitions of the region within any 900 ms, counted as the flash measure counts them: a swing of at
/// least 0.1 in luminance from one extreme to the next opposite one, its darker side below 0.8, an extreme confirmed
/// once the light has come back from it by 0.1, dated where the far extreme is reached. The limiter keeps the count
/// within six a second with room to spare (it counts swings from 0.07); the window is a tenth short of a second for
/// the moments between the show's reading of its clock and its handing the frame over.
function mostSwingsInASecond(frames) {
  const swing = 0.1;
  const dates = [];
  let phase = 'start';
  let low = 0;
  let high = 0;
  let from = 0;
  let far = 0;
  let farAt = 0;
  frames.forEach(({ at, light }, index) => {
    if (index === 0) {
      low = high = light;
    } else if (phase === 'start') {
      if (light - low >= swing || high - light >= swing) {
        phase = light - low >= swing ? 'rising' : 'falling';
        from = phase === 'rising' ? low : high;
        far = light;
        farAt = at;
      } else {
        low = Math.min(low, light);
        high = Math.max(high, light);
      }
    } else if (phase === 'rising' ? light > far : light < far) {
      far = light;
      farAt = at;
    } else if (Math.abs(far - light) >= swing) {
      if (Math.min(from, far) < 0.8) dates.push(farAt);
      phase = phase === 'rising' ? 'falling' : 'rising';
      from = far;
      far = light;
      farAt = at;
    }
  });
  if (phase !== 'start' && Math.min(from, far) < 0.8) dates.push(farAt);
  let most = 0;
  for (let first = 0, last = 0; last < dates.length; ++last) {
    while (dates[last] - dates[first] >= 900) ++first;
    most = Math.max(most, last - first + 1);
  }
  return most;
}

/// The frames as a failure shows them: milliseconds from the first, and the region's mean grey.
function framesSeen(frames) {
  return `${frames.length} frames, ms:grey `
    + frames.map(({ at, grey }) => `${Math.round(at - frames[0].at)}:${Math.round(grey)}`).join(' ');
}

test('flashes=limit in the URL ticks the control and holds a beat of ten swings a second to six', async () => {
  const cases = [
    { name: 'none', query: '', ticked: false, lines: [] },
    { name: 'limit', query: '&flashes=limit', ticked: true, lines: [] },
    { name: 'abc', query: '&flashes=abc', ticked: false,
      lines: ['flashes "abc" is not limit: the show does not limit its flashes'] },
  ];
  const most = {};
  const seen = {};
  for (const c of cases) {
    await withPage(async (page) => {
      // At gain 4 the beat's band reaches the top of its brightness: swings of 0.3 in luminance.
      await startShow(page, `${server.url('beat')}?gain=4${c.query}`);
      assert.ok(hasNoise(await waitForFrame(page, hasNoise)), `${c.name}: the beat has begun`);
      assert.equal(await page.locator('#flashes').isChecked(), c.ticked, c.name);
      assert.deepEqual(await notes(page), c.lines, c.name);
      if (c.name !== 'abc') {
        const greys = await bandGreys(page, 3000);
        most[c.name] = mostSwingsInASecond(greys);
        seen[c.name] = framesSeen(greys);
      }
    });
  }
  assert.ok(most.none > 6, `without the limit: ${most.none} swings in 900 ms; ${seen.none}`);
  assert.ok(most.limit <= 6, `with the limit: ${most.limit} swings in 900 ms; ${seen.limit}`);
});

test('the flash limit control ticked before OK limits the show', () => withPage(async (page) => {
  await startShow(page, `${server.url('beat')}?gain=4`, {}, (p) => p.locator('#flashes').check());
  assert.ok(hasNoise(await waitForFrame(page, hasNoise)), 'the beat has begun');
  const greys = await bandGreys(page, 3000);
  const most = mostSwingsInASecond(greys);
  assert.ok(most <= 6, `${most} swings in 900 ms; ${framesSeen(greys)}`);
}));

test('in full screen the line for an unplayable dropped file is shown over the show', () => withPage(async (page) => {
  await startShow(page, server.url('loud'), { fullscreen: true });
  await page.waitForFunction(() => document.fullscreenElement?.id === 'show', null, { timeout: 5000 });
  await dropFile(page, { name: 'words.txt', text: 'These are words, not sound.' });
  await page.waitForFunction(() => document.querySelectorAll('#notes > p').length > 0, null, { timeout: 5000 });
  const line = page.locator('#notes > p');
  assert.equal(await line.textContent(), 'cannot play words.txt: not a sound file the show can play');
  assert.equal(await line.evaluate((element) => document.fullscreenElement.contains(element)), true);
  assert.equal(await line.isVisible(), true);
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assert.equal(await page.locator('#notes > p').count(), 1, 'the line stays in the page after the show');
}));

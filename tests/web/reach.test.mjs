// @file reach.test.mjs
// @brief The page for keyboards and phones: the controls a Tab cycle visits, Enter after a download, axe-core's
// rules with the settings window shown and with the show running, a phone's viewport with touch, and a video made
// during the show and downloaded after it.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, launchBrowser, waitForState, withPage as withPageOf } from './support/harness.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const kPhone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

let server;
let desktop;
let phone;
let work;

before(async () => {
  server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES,
                               referenceFile: '/dev/null' });
  desktop = await launchBrowser();
  phone = await launchBrowser([], kPhone);
  work = mkdtempSync(join(tmpdir(), 'morvek-reach-'));
});

after(async () => {
  await desktop?.close();
  await phone?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);

/// A fresh page of `browser` on the loud music with its settings window up.
const atSettings = (browser, body) => withPageOf(browser, async (page) => {
  await page.goto(server.url('loud'));
  await waitForState(page, 'settings');
  await body(page);
});

/// What has the focus, by the name people see (a box's text, a control's id, a button's words), whether the page
/// shows where it is, and whether it is seen at all; null for nothing.
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return null;
    const box = element.closest('#settings [data-id]');
    const name = box ? box.querySelector('.label').textContent : element.id || element.textContent.trim();
    const label = element.closest('label');
    const marked = [element, label, label?.querySelector('.label')].filter(Boolean).some((candidate) => {
      const style = getComputedStyle(candidate);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    });
    return { name, marked };
  });
}

/// The controls that `key` visits from the focus now until it comes back there, by name, each checked for a visible
/// focus.
async function cycle(page, key) {
  const start = (await focused(page)).name;
  const visited = [];
  for (let step = 0; step < 40; step += 1) {
    await page.keyboard.press(key);
    const now = await focused(page);
    if (now === null) continue;  // out of the page, to the browser's own controls
    assert.ok(now.marked, `${now.name} shows no focus`);
    if (now.name === start) return visited;
    visited.push(now.name);
  }
  assert.fail(`${key} never came back to ${start}: ${visited.join(', ')}`);
}

// Rules of axe-core's best practices that the page holds to whatever their impact: one main landmark holding all
// of it, and one heading.
const kPageRules = ['landmark-one-main', 'page-has-heading-one', 'region', 'heading-order'];

/// axe-core's serious and critical violations on the page as it is now, and those of kPageRules: "rule: target" lines.
async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof axe !== 'undefined'))) await page.addScriptTag({ path: axePath });
  const violations = await page.evaluate(async (pageRules) => (await axe.run(document, { resultTypes: ['violations'] }))
    .violations.filter((violation) => ['serious', 'critical'].includes(violation.impact)
                       || pageRules.includes(violation.id))
    .flatMap((violation) => violation.nodes.map((node) => `${violation.id}: ${node.target.join(' ')}`)), kPageRules);
  return violations;
}

test('Tab from the first box visits every control of the page in order, each with a visible focus, and Shift+Tab '
     + 'the same backwards', () => atSettings(desktop, async (page) => {
  // The boxes as they stand, left to right: fullscreen, loop, sound, PAiN; the model puts its focus on sound.
  const expected = ['PAiN', 'OK', 'music-file', 'listen', 'gain', 'flashes', 'fill', 'picture-behind', 'picture-file',
                    'make-video', 'video-size', 'video-fps', 'video-format', 'fullscreen', 'loop'];
  assert.equal((await focused(page)).name, 'sound');
  assert.deepEqual(await cycle(page, 'Tab'), expected);
  assert.deepEqual(await cycle(page, 'Shift+Tab'), [...expected].reverse());
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'settings', 'no key ended the window');
}));

// Space on a box ticks it and Enter anywhere but on a button or a link is OK; a button keeps its own Enter.
for (const { name, steps, ticked } of [
  { name: 'Space on loop, then Enter', steps: ['Shift+Tab', 'Space', 'Enter'], ticked: ['1000', '1002'] },
  { name: 'Enter on OK', steps: ['Tab', 'Tab', 'Enter'], ticked: ['1000'] },
  { name: 'Space on OK', steps: ['Tab', 'Tab', 'Space'], ticked: ['1000'] },
  { name: 'Enter on the gain', steps: [...Array(5).fill('Tab'), 'Enter'], ticked: ['1000'] },
  { name: 'Enter on the flash limit after Space ticked it', steps: [...Array(6).fill('Tab'), 'Space', 'Enter'],
    ticked: ['1000'] },
]) {
  test(`the keyboard alone starts the show: ${name}`, () => atSettings(desktop, async (page) => {
    // Windowed, so that the show stays in the page; the box is unticked by a click, which the model takes too.
    await page.click('#settings [data-id="1001"]');
    await page.focus('#settings [data-id="1000"] input');
    for (const key of steps) await page.keyboard.press(key);
    await waitForState(page, 'running');
    const shown = await page.evaluate(() => [...document.querySelectorAll('#settings .checked')]
      .map((box) => box.dataset.id).sort());
    assert.deepEqual(shown, ticked);
  }));
}

/// `waiting` (a wait in the page), failed after 12 s even when the page no longer answers at all: Playwright's own
/// timeout needs the page to answer before it gives up.
function answering(waiting) {
  let timer;
  const stuck = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error('the page stopped answering')), 12000);
  });
  return Promise.race([waiting, stuck]).finally(() => clearTimeout(timer));
}

test('boxes clicked while the show is still taking the music chosen before them are ticked as clicked, the focus '
     + 'stays on the last, and the page goes on answering', () => atSettings(desktop, async (page) => {
  // The show takes a chosen file once the browser has loaded it, which on a loaded machine comes late.
  await page.evaluate(() => {
    const load = morvekAudio.loadElement.bind(morvekAudio);
    morvekAudio.loadElement = (url) => new Promise((resolve) => { setTimeout(() => resolve(load(url)), 1000); });
  });
  await page.setInputFiles('#music-file', fixture('video.wav'));
  await page.click('#settings [data-id="1001"]');  // fullscreen, unticked
  await page.click('#settings [data-id="1002"]');  // loop, ticked
  await answering(page.waitForFunction(
    () => document.getElementById('input-in-use').textContent === 'music: video.wav', null, { timeout: 10000 }));
  await answering(page.waitForFunction(() => {
    const loop = document.querySelector('#settings [data-id="1002"]');
    return loop.classList.contains('checked') && loop.classList.contains('focused')
      && document.activeElement === loop.querySelector('input');
  }, null, { timeout: 10000 }));
  assert.equal((await focused(page)).name, 'loop');
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
  const shown = await page.evaluate(() => [...document.querySelectorAll('#settings .checked')]
    .map((box) => box.dataset.id).sort());
  assert.deepEqual(shown, ['1000', '1002']);
}));

test('axe-core finds nothing serious with the settings window shown, nor with the show running, its buttons hidden '
     + 'or shown, with and without lines in the page', () => atSettings(desktop, async (page) => {
  assert.deepEqual(await axeViolations(page), [], 'the settings window');
  await page.setInputFiles('#music-file', fixture('text.mp3'));
  await page.waitForFunction(() => document.getElementById('notes').childElementCount > 0, null, { timeout: 5000 });
  assert.deepEqual(await axeViolations(page), [], 'the settings window with a line');
  await page.click('#settings [data-id="1001"]');  // windowed
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
  assert.deepEqual(await axeViolations(page), [], 'the show with a line');
  await page.keyboard.press('Tab');
  assert.equal(await page.isVisible('#show-controls'), true);
  assert.deepEqual(await axeViolations(page), [], 'the show with its buttons');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assert.deepEqual(await axeViolations(page), [], 'after the show');
}));

test('a screen reader hears the page: one main landmark and one heading, the music chosen, PAiN as picture mode, '
     + 'and whether the show\'s pause is pressed', () => atSettings(desktop, async (page) => {
  const tree = () => page.locator('body').ariaSnapshot();
  assert.equal(await page.getByRole('main').count(), 1, 'one main landmark');
  assert.equal(await page.getByRole('heading').count(), 1, 'one heading');
  assert.equal(await page.getByRole('checkbox', { name: 'PAiN, picture mode' }).count(), 1, await tree());
  // What was chosen is said where a screen reader hears it, and the keyboard is back at OK for the show.
  await page.setInputFiles('#music-file', fixture('loud.mp3'));
  await page.waitForFunction(() => document.getElementById('input-in-use').textContent === 'music: loud.mp3');
  assert.equal(await page.getByRole('status').filter({ hasText: 'music: loud.mp3' }).count(), 1, await tree());
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.id), '1', 'the focus is on OK');
  await page.click('#settings [data-id="1001"]');  // windowed
  await page.click('#settings [data-id="1002"]');  // looped, as a list that can be paused
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
  await page.keyboard.press('Tab');
  const pause = page.getByRole('button', { name: 'pause' });
  assert.equal(await pause.getAttribute('aria-pressed'), 'false');
  await pause.click();
  await page.waitForFunction(() => document.body.dataset.player === 'paused', null, { timeout: 5000 });
  assert.equal(await pause.getAttribute('aria-pressed'), 'true');
  await pause.click();
  await page.waitForFunction(() => document.body.dataset.player === 'playing', null, { timeout: 5000 });
  assert.equal(await pause.getAttribute('aria-pressed'), 'false');
}));

/// Chooses a short WAV, makes its video and takes it as the browser's download; returns its path.
async function takeDownload(page, activate) {
  const [offered] = await Promise.all([page.waitForEvent('download', { timeout: 30000 }), activate()]);
  const path = join(work, `${Date.now()}-${offered.suggestedFilename()}`);
  await offered.saveAs(path);
  return path;
}

function videoFrames(path) {
  return Number(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v', '-show_entries',
                                         'stream=nb_read_frames', '-of', 'csv=p=0', path]).toString().trim());
}

/// The files in the page's private folder, once they are `wanted` (an array of names) or the time is up; at once
/// for `wanted` null.
async function privateFiles(page, wanted, timeout = 10000) {
  const list = () => page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle('morvek-videos', { create: true });
    const names = [];
    for await (const name of folder.keys()) names.push(name);
    return names;
  });
  const end = Date.now() + timeout;
  let names = await list();
  while (wanted && JSON.stringify(names) !== JSON.stringify(wanted) && Date.now() < end) {
    await page.waitForFunction(() => true, null, { polling: 100 });
    await new Promise((resolve) => { setTimeout(resolve, 100); });
    names = await list();
  }
  return names;
}

const videoDone = (page) => page.waitForFunction(() => document.body.dataset.video === 'done', null,
                                                 { timeout: 60000 });

test('after the download link is used by keyboard, Enter is OK again', () => atSettings(desktop, async (page) => {
  await page.setInputFiles('#music-file', fixture('video.wav'));
  assert.match(await page.textContent('#video-space'), /^about \d+ MB a minute/, 'the space a video takes');
  await page.click('#make-video');
  await videoDone(page);
  assert.match(await page.textContent('#video-space'), /^about \d+ MB for 0:04 of music/, 'the space this one takes');
  await page.focus('#video-download');
  const path = await takeDownload(page, () => page.keyboard.press('Enter'));
  assert.equal(videoFrames(path), 120);
  assert.notEqual((await focused(page))?.name, 'video-download', 'the link gave the keyboard back');
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
}));

test('a video made during the show shows its progress over the show and is offered and downloaded after it, and '
     + 'its file then leaves the private folder', () => atSettings(desktop, async (page) => {
  await page.setInputFiles('#music-file', fixture('video.wav'));
  await page.click('#settings [data-id="1001"]');  // windowed
  await page.click('#settings [data-id="1002"]');  // looped, so that the show outlasts the render
  await page.click('#make-video');
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
  assert.equal(await page.isVisible('#show-controls'), false, 'the show alone at first');
  await page.keyboard.press('Tab');
  assert.equal(await page.isVisible('#show-controls #video-progress'), true, 'the progress over the show');
  assert.equal((await focused(page)).name, 'previous');
  await videoDone(page);
  assert.equal(await page.isVisible('#show-controls #video-download'), true, 'offered over the show');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#show-controls'), false, 'Escape took the buttons away');
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running', 'and left the show running');
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended');
  assert.equal(await page.isVisible('#video-download'), true, 'offered after the show');
  assert.match(await page.getAttribute('#video-download', 'href'), /^morvek-download\//, 'served by the worker');
  const path = await takeDownload(page, () => page.click('#video-download'));
  assert.equal(videoFrames(path), 120);
  assert.deepEqual(await privateFiles(page, []), [], 'the downloaded video is no longer stored');
}));

test('a second video removes the first one\'s file, which was not downloaded, and its link',
     () => atSettings(desktop, async (page) => {
  await page.setInputFiles('#music-file', fixture('video.wav'));
  await page.click('#make-video');
  await videoDone(page);
  const [first] = await privateFiles(page, null);
  assert.match(first ?? '', /^video-[0-9a-f-]{36}$/, 'the first video is stored under a name of the page\'s own');
  await page.setInputFiles('#music-file', fixture('one.mp3'));
  await page.click('#make-video');
  await videoDone(page);
  const names = await privateFiles(page, null);
  assert.equal(names.length, 1, `one video is stored: ${names}`);
  assert.notEqual(names[0], first);
  assert.equal(await page.textContent('#video-download'), 'download one.mp4');
}));

/// Every visible element of the page that holds text of its own, whose font is smaller than `least` CSS px; none
/// within `except` (a selector) when given.
function smallTexts(page, least, except = null) {
  return page.evaluate(({ least, except }) => [...document.querySelectorAll('body *')].filter((element) => {
    const own = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
    return own && element.checkVisibility() && parseFloat(getComputedStyle(element).fontSize) < least
      && !(except && element.closest(except));
  }).map((element) => `${element.id || element.className || element.tagName}: ${getComputedStyle(element).fontSize}`),
  { least, except });
}

/// Every visible control whose target (its label, where it has one) is smaller than `least` CSS px either way.
function smallTargets(page, least) {
  return page.evaluate((least) => [...document.querySelectorAll('button, input, select, a[href]')].filter((control) => {
    const target = control.closest('label') ?? control;
    const box = target.getBoundingClientRect();
    return target.checkVisibility() && (box.width < least || box.height < least);
  }).map((control) => {
    const box = (control.closest('label') ?? control).getBoundingClientRect();
    return `${control.id || control.textContent.trim() || control.closest('label')?.textContent}: `
      + `${Math.round(box.width)} x ${Math.round(box.height)}`;
  }), least);
}

test('at 390 x 844 with touch the page reads at 14 px or more, every target is at least 44 x 44 px and nothing is '
     + 'wider than the screen, with nothing serious for axe-core', () => atSettings(phone, async (page) => {
  assert.deepEqual(await smallTexts(page, 14), []);
  assert.deepEqual(await smallTargets(page, 44), []);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'no sideways scrolling');
  assert.deepEqual(await axeViolations(page), []);
}));

/// The canvas's box on the screen and how it fits its picture in, in CSS px.
const canvasBox = (page) => page.evaluate(() => {
  const box = document.querySelector('#show canvas').getBoundingClientRect();
  return { width: box.width, height: box.height, screen: [innerWidth, innerHeight],
           fit: getComputedStyle(document.querySelector('#show canvas')).objectFit };
});

for (const fullscreen of [true, false]) {
  test(`on a phone the show fills the screen ${fullscreen ? 'in full screen' : 'with fullscreen unticked'}, its `
       + 'aspect kept', () => atSettings(phone, async (page) => {
    if (!fullscreen) await page.tap('#settings [data-id="1001"]');
    await page.tap('#settings [data-id="1"]');
    await waitForState(page, 'running');
    if (fullscreen) {
      await page.waitForFunction(() => document.fullscreenElement?.id === 'show', null, { timeout: 5000 });
    }
    const box = await canvasBox(page);
    assert.deepEqual({ size: [Math.round(box.width), Math.round(box.height)], fit: box.fit },
                     { size: box.screen, fit: 'contain' });
  }));
}

test('on a phone a tap on the right of the show is the next track, on the left the one before, in the middle the '
     + 'buttons, whose pause holds the list and whose stop ends the show', () => atSettings(phone, async (page) => {
  await page.setInputFiles('#music-file', ['loud.mp3', 'soft.mp3', 'alternating.mp3'].map(fixture));
  await page.waitForFunction(() => document.getElementById('input-in-use').textContent === 'music: loud.mp3');
  await page.tap('#settings [data-id="1001"]');
  await page.tap('#settings [data-id="1"]');
  await waitForState(page, 'running');
  const track = (line) => page.waitForFunction((wanted) => document.getElementById('status').textContent
    .startsWith(wanted), line, { timeout: 5000 });
  await track('track 1 of 3');
  const { width, height } = await page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  await page.touchscreen.tap(width * 0.9, height / 2);
  await track('track 2 of 3');
  await page.touchscreen.tap(width * 0.1, height / 2);
  await track('track 1 of 3');
  await page.touchscreen.tap(width / 2, height / 2);
  assert.equal(await page.isVisible('#show-controls'), true, 'the buttons');
  assert.deepEqual(await smallTargets(page, 44), []);
  assert.deepEqual(await smallTexts(page, 14), []);
  await page.tap('#show-controls button[data-key="39"]');
  await track('track 2 of 3');
  // The pause button is Space: the core's rule pauses the list and a second tap plays on.
  await page.tap('#show-controls button[data-key="32"]');
  await page.waitForFunction(() => document.body.dataset.player === 'paused', null, { timeout: 5000 });
  await page.tap('#show-controls button[data-key="32"]');
  await page.waitForFunction(() => document.body.dataset.player === 'playing', null, { timeout: 5000 });
  await page.tap('#show-controls button[data-key="27"]');
  await waitForState(page, 'ended');
}));

test('at 1280 x 900 the page beside the settings window reads at 14 px or more, and a click on the show brings up '
     + 'its buttons, 44 px or more, whose next and stop act as the keys', () => atSettings(desktop, async (page) => {
  // The settings window keeps the desktop's 7-point font of its template; everything else reads at 14 px.
  assert.deepEqual(await smallTexts(page, 14, '#settings'), []);
  assert.ok((await smallTexts(page, 14)).length > 0, 'the settings window in its own small font');
  await page.setInputFiles('#music-file', ['loud.mp3', 'soft.mp3'].map(fixture));
  await page.waitForFunction(() => document.getElementById('input-in-use').textContent === 'music: loud.mp3');
  await page.click('#settings [data-id="1001"]');
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('track 1 of 2'));
  await page.click('#show canvas', { position: { x: 900, y: 400 } });  // a mouse's click skips nothing
  assert.equal(await page.isVisible('#show-controls'), true);
  assert.deepEqual(await smallTargets(page, 44), []);
  assert.deepEqual(await smallTexts(page, 14), []);
  await page.click('#show-controls button[data-key="39"]');
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('track 2 of 2'), null,
                             { timeout: 5000 });
  await page.click('#show-controls button[data-key="27"]');
  await waitForState(page, 'ended');
}));

// Every layout the page has: the desktop's window, phones upright, a small one and one held sideways, and a desktop
// window at 200 % zoom, whose CSS size is a phone's. `phone` says whether the one-column layout is wanted.
const kLayouts = [
  { name: 'a desktop window at 1280 x 900', touch: false, size: [1280, 900], phone: false },
  { name: 'a phone upright at 390 x 844', touch: true, size: [390, 844], phone: true },
  { name: 'a small phone at 360 x 640', touch: true, size: [360, 640], phone: true },
  { name: 'a phone held sideways at 844 x 390', touch: true, size: [844, 390], phone: true },
  { name: 'a 1280 x 900 window at 200 % zoom (640 x 450)', touch: false, size: [640, 450], phone: true },
];

/// A fresh page in `layout`, its settings window up.
const inLayout = (layout, body) => atSettings(layout.touch ? phone : desktop, async (page) => {
  await page.setViewportSize({ width: layout.size[0], height: layout.size[1] });
  await body(page);
});

for (const layout of kLayouts) {
  test(`in ${layout.name} a box shows its tick once it is ticked`, () => inLayout(layout, async (page) => {
    const box = page.locator('#settings [data-id="1002"] input');  // loop, unticked at first
    const before = await box.screenshot();
    if (layout.touch) await box.tap(); else await box.click();
    await page.waitForFunction(() => document.querySelector('#settings [data-id="1002"] input').checked);
    await page.mouse.move(0, 0);
    assert.notDeepEqual(await box.screenshot(), before, 'the box looks the same ticked as unticked');
  }));

  test(`in ${layout.name} the four boxes come in Tab order as they stand, row by row and left to right`,
       () => inLayout(layout, async (page) => {
    const places = await page.evaluate(() => [...document.querySelectorAll('#settings .check-box input')]
      .map((box) => { const { left, top } = box.getBoundingClientRect(); return { left, top }; }));
    assert.equal(places.length, 4);
    for (let index = 1; index < places.length; index += 1) {
      const [before, after] = [places[index - 1], places[index]];
      const inOrder = Math.abs(after.top - before.top) < 8 ? after.left > before.left : after.top > before.top;
      assert.ok(inOrder, `box ${index + 1} in Tab order stands before box ${index}: ${JSON.stringify(places)}`);
    }
  }));
}

for (const layout of kLayouts.filter(({ phone: small }) => small)) {
  test(`in ${layout.name} the page reads at 16 px, every target is at least 44 x 44 px and nothing is wider than `
       + 'the screen', () => inLayout(layout, async (page) => {
    assert.deepEqual(await smallTexts(page, 16), []);
    assert.deepEqual(await smallTargets(page, 44), []);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'no sideways scrolling');
  }));
}

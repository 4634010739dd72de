// @file harness.mjs
// @brief The page tests' server, browser and frame readers: one static server on
// 127.0.0.1, Debian's chromium headless, and the canvas read back row by row.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, basename } from 'node:path';
import { chromium } from 'playwright-core';

export const MUSIC_FILE = 'noise004_040930_.mp3';
export const kWidth = 1024;
export const kHeight = 768;

const contentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.mp3': 'audio/mpeg', '.wav': 'audio/wav', '.gray': 'application/octet-stream',
};

/// Serves the built page under /<fixture>/: every file from `webDir`, except the music,
/// which is `<fixturesDir>/<fixture>.mp3` (missing when there is no such file).
/// /reference/picture.gray is `referenceFile`. Listens on a free port of 127.0.0.1 only.
export async function startServer({ webDir, fixturesDir, referenceFile }) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const [, fixture, ...rest] = path.split('/');
    const name = rest.join('/') || 'index.html';
    let file = null;
    if (fixture === 'reference' && name === 'picture.gray') file = referenceFile;
    else if (name === MUSIC_FILE) file = join(fixturesDir, `${basename(fixture)}.mp3`);
    else if (!name.includes('..')) file = join(webDir, name);
    if (!file || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    // As a static server answers, HEAD included: the length of the file, whatever the method.
    const body = readFileSync(file);
    response.writeHead(200, {
      'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream', 'Content-Length': body.length,
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: (fixture) => `http://127.0.0.1:${port}/${fixture}/index.html`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

/// Debian's chromium, headless, in a fresh profile that is removed again on close;
/// `extraArgs` are added to its command line, `contextOptions` (a phone's viewport and touch) to playwright's.
export async function launchBrowser(extraArgs = [], contextOptions = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'morvek-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', ...extraArgs],
    viewport: { width: 1280, height: 900 },
    ...contextOptions,
  });
  return {
    context,
    profile,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// The lines the page has noted, in order.
export function notes(page) {
  return page.evaluate(() => [...document.querySelectorAll('#notes > p')].map((line) => line.textContent));
}

export function pageState(page) {
  return page.evaluate(() => document.body.dataset.state ?? '');
}

export async function waitForState(page, state, timeout = 15000) {
  await page.waitForFunction((wanted) => document.body.dataset.state === wanted, state, { timeout });
}

/// The canvas as runs of rows: {from, to, kind} with kind 'black', 'grey N' or
/// 'noise' (a row whose pixels are not all one grey). Also checks every pixel is grey.
export function frameRows(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('#show canvas');
    if (!canvas) return null;
    const { width, height } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const runs = [];
    for (let y = 0; y < height; ++y) {
      let kind = null;
      const first = data[4 * y * width];
      for (let x = 0; x < width; ++x) {
        const i = 4 * (y * width + x);
        if (data[i] !== data[i + 1] || data[i] !== data[i + 2] || data[i + 3] !== 255) { kind = 'not grey'; break; }
        if (data[i] !== first) kind = 'noise';
      }
      kind ??= first === 0 ? 'black' : `grey ${first}`;
      const last = runs[runs.length - 1];
      if (last && last.kind === kind) last.to = y; else runs.push({ from: y, to: y, kind });
    }
    return runs;
  });
}

/// Polls the canvas until `accept(runs)` holds and returns those runs, or the last
/// ones seen when the time is up.
export async function waitForFrame(page, accept, timeout = 10000) {
  const end = Date.now() + timeout;
  let runs = null;
  while (Date.now() < end) {
    runs = await frameRows(page);
    if (runs && accept(runs)) return runs;
    await page.waitForTimeout(50);
  }
  return runs;
}

/// Runs `check`, which asserts, again and again for `millis` ms and once more at the end: what
/// must not happen is watched over the whole stretch, and the first bad look fails the test.
export async function throughout(page, millis, check) {
  const end = Date.now() + millis;
  do {
    await check();
    await page.waitForTimeout(50);
  } while (Date.now() < end);
  await check();
}

/// Opens the page on `fixture`, sets the check boxes as `settings` asks (by clicking),
/// awaits `beforeOk(page)` when given and presses Enter. Windowed unless fullscreen is asked for.
export async function startShow(page, url, settings = {}, beforeOk = null) {
  await page.goto(url);
  await waitForState(page, 'settings');
  const wanted = { fullscreen: false, sound: true, loop: false, painMode: false, ...settings };
  const ids = { fullscreen: 1001, sound: 1000, loop: 1002, painMode: 1006 };
  for (const [name, id] of Object.entries(ids)) {
    const box = page.locator(`#settings [data-id="${id}"]`);
    const checked = await box.evaluate((element) => element.classList.contains('checked'));
    if (checked !== wanted[name]) await box.click();
  }
  if (beforeOk) await beforeOk(page);
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
}

/// The mean grey of the band's rows (202..535) on the canvas: how bright the loud frames are.
export function bandMean(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('#show canvas');
    const data = canvas.getContext('2d').getImageData(0, 202, canvas.width, 535 - 202 + 1).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += data[i];
    return sum / (data.length / 4);
  });
}

/// Drops one file on the page as a file manager would: `name`, with the bytes of `url`
/// (fetched by the page) or of `text`.
export function dropFile(page, { name, url, text }) {
  return page.evaluate(async ({ name, url, text }) => {
    const bytes = url ? await (await fetch(url)).arrayBuffer() : new TextEncoder().encode(text ?? '');
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    const target = document.querySelector('#show canvas') ?? document.body;
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, { name, url, text });
}

/// Drops the folder `root` as a file manager drops one, its entries read through: `files` are
/// { folder, name, fixture } (folder "Album" or "Album/Disc 2"; the bytes of the fixture's MP3, or
/// a few words without one), dropped on the show when it is there, else on the page.
export function dropFolder(page, root, files) {
  return page.evaluate(async ({ root, files }) => {
    const bytes = {};
    for (const { fixture } of files) {
      if (fixture && !bytes[fixture]) bytes[fixture] = await (await fetch(`/${fixture}/noise004_040930_.mp3`)).arrayBuffer();
    }
    const fileEntry = (path, content) => ({
      isFile: true, isDirectory: false, name: path.split('/').pop(), fullPath: `/${path}`,
      file: (resolve) => resolve(new File([content], path.split('/').pop())),
    });
    const folderEntry = (path) => ({
      isFile: false, isDirectory: true, name: path.split('/').pop(), fullPath: `/${path}`,
      createReader() {
        let given = false;
        const children = [
          ...files.filter((file) => file.folder === path)
            .map((file) => fileEntry(`${path}/${file.name}`, file.fixture ? bytes[file.fixture] : 'a picture')),
          ...[...new Set(files.map((file) => file.folder))]
            .filter((folder) => folder.startsWith(`${path}/`) && !folder.slice(path.length + 1).includes('/'))
            .map(folderEntry),
        ];
        return { readEntries: (resolve) => { resolve(given ? [] : children); given = true; } };
      },
    });
    const drop = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(drop, 'dataTransfer', {
      value: { items: [{ kind: 'file', webkitGetAsEntry: () => folderEntry(root), getAsFile: () => null }], files: [] },
    });
    (document.querySelector('#show canvas') ?? document.body).dispatchEvent(drop);
  }, { root, files });
}

// What leaves the mute gain for the speakers, over a quarter of a second.
export function speakerPeak(page) {
  return page.evaluate(async () => {
    const probe = new AnalyserNode(morvekAudio.context, { fftSize: 2048 });
    morvekAudio.gain.connect(probe);
    const samples = new Float32Array(probe.fftSize);
    let loudest = 0;
    for (let i = 0; i < 5; ++i) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      probe.getFloatTimeDomainData(samples);
      for (const sample of samples) loudest = Math.max(loudest, Math.abs(sample));
    }
    return loudest;
  });
}

/// A fresh page of `browser` for `body`, closed however the body ends.
export async function withPage(browser, body) {
  const page = await browser.newPage();
  try {
    await body(page);
  } finally {
    await page.close();
  }
}

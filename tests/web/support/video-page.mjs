// @file video-page.mjs
// @brief What the tests of the page's video share: one server and browser a test file, a fresh page on the loud
// music, the controls that make a video, the file it offers, and the frames' figures, the page's and the capture's.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files).
import { before, after } from 'node:test';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, launchBrowser, waitForState } from './harness.mjs';

export const kFps = 30;

/// The test file's server, browser and folder, made before its tests and gone after them.
export const session = { server: null, browser: null, work: null };
before(async () => {
  session.server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES,
                                       referenceFile: '/dev/null' });
  session.browser = await launchBrowser();
  session.work = mkdtempSync(join(tmpdir(), 'morvek-video-'));
});
after(async () => {
  await session.browser?.close();
  await session.server?.close();
  if (session.work) rmSync(session.work, { recursive: true, force: true });
});

export const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);

/// A fresh page on the loud music, its settings window up; `beforeLoad` runs in it before its scripts, and
/// `inWorker` (functions) with recordRender in the video's worker before each render.
export async function withPage(body, { beforeLoad = null, inWorker = [] } = {}) {
  const page = await session.browser.newPage();
  try {
    if (beforeLoad) await page.addInitScript(beforeLoad);
    await page.goto(session.server.url('loud'));
    await waitForState(page, 'settings');
    await page.evaluate((sources) => { window.morvekVideoPreludes = sources; },
                        [recordRender, ...inWorker].map((prelude) => `(${prelude})();`));
    await body(page);
  } finally {
    await page.close();
  }
}

/// Chooses `files` (one name or several) together as the visitor would, then presses "make a video…" at `size` and
/// `fps`.
export async function makeVideo(page, files, { size = '1024x768', fps = String(kFps) } = {}) {
  await page.setInputFiles('#music-file', [files].flat().map(fixture));
  await page.selectOption('#video-size', size);
  await page.selectOption('#video-fps', fps);
  await page.click('#make-video');
}

export function waitForVideo(page, timeout = 60000) {
  return page.waitForFunction(() => ['done', 'cancelled', 'failed'].includes(document.body.dataset.video), null,
                              { timeout }).then(() => page.evaluate(() => document.body.dataset.video));
}

/// Takes the offered video as the browser's download, into the test's folder.
export async function download(page) {
  const [offered] = await Promise.all([page.waitForEvent('download'), page.click('#video-download')]);
  const path = join(session.work, offered.suggestedFilename());
  await offered.saveAs(path);
  return { name: offered.suggestedFilename(), path };
}

export function probe(path) {
  const json = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_entries',
                                        'stream=codec_type,codec_name,profile,width,height,nb_read_frames,r_frame_rate:format=format_name,duration',
                                        '-of', 'json', path]);
  return JSON.parse(json);
}

/// The files left in the page's private folder.
export function privateFiles(page) {
  return page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle('morvek-videos', { create: true });
    const names = [];
    for await (const name of folder.keys()) names.push(name);
    return names;
  });
}

// The band's rows at 1024 x 768 (as harness.mjs's bandMean reads them): their mean grey says how loud a frame found
// its sound, where frames only close to the capture's cannot be compared pixel by pixel.
export const kBandRows = [202, 535];

// FNV-1a over each pixel's B, G and R (its low 24 bits, little-endian), one figure a frame: the same sum in the
// page and here; and the mean grey of the band.
export function frameFigures(bytes, width, height) {
  const pixels = width * height;
  const aligned = bytes.byteOffset % 4 === 0 ? bytes : Uint8Array.from(bytes);
  const words = new Uint32Array(aligned.buffer, aligned.byteOffset, aligned.byteLength / 4);
  const hashes = [];
  const means = [];
  for (let start = 0; start + pixels <= words.length; start += pixels) {
    let hash = 0x811c9dc5;
    for (let i = start; i < start + pixels; i += 1) hash = Math.imul(hash ^ (words[i] & 0xffffff), 0x01000193);
    hashes.push(hash >>> 0);
    let sum = 0;
    for (let i = start + kBandRows[0] * width; i < start + (kBandRows[1] + 1) * width; i += 1) sum += words[i] & 0xff;
    means.push(sum / ((kBandRows[1] - kBandRows[0] + 1) * width));
  }
  return { hashes, means };
}
export const frameHashes = (bytes, width, height) => frameFigures(bytes, width, height).hashes;

// In the video's worker: every frame handed to VideoFrame as pixels, hashed and its band's mean grey
// taken as frameFigures does.
export function recordFrames() {
  window.morvekTestFrames = [];
  window.morvekTestMeans = [];
  const Original = window.VideoFrame;
  window.VideoFrame = function VideoFrame(data, init) {
    // A transparent video's frames: the hash of their alpha, which is the show's grey.
    if (ArrayBuffer.isView(data) && init?.format === 'BGRA') {
      const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength / 4);
      let hash = 0x811c9dc5;
      let white = true;
      for (let i = 0; i < words.length; i += 1) {
        hash = Math.imul(hash ^ (words[i] >>> 24), 0x01000193);
        white &&= (words[i] & 0xffffff) === 0xffffff;
      }
      window.morvekTestFrames.push(hash >>> 0);
      window.morvekTestWhite = (window.morvekTestWhite ?? true) && white;
    }
    if (ArrayBuffer.isView(data) && init?.format === 'BGRX') {
      const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength / 4);
      let hash = 0x811c9dc5;
      for (let i = 0; i < words.length; i += 1) hash = Math.imul(hash ^ (words[i] & 0xffffff), 0x01000193);
      window.morvekTestFrames.push(hash >>> 0);
      const width = init.codedWidth;
      let sum = 0;
      for (let i = 202 * width; i < 536 * width; i += 1) sum += words[i] & 0xff;
      window.morvekTestMeans.push(sum / (334 * width));
    }
    return new Original(data, init);
  };
  window.VideoFrame.prototype = Original.prototype;
}

// In the video's worker: what a render was made of, for a failure to tell: the settings the frames were
// opened with; each track's sound frames as decoded and as kept after the trim; and, at each track's end, an FNV-1a
// hash of all the sound the frames had been given until then, the same in every run that gives the same frames.
export function recordRender() {
  window.morvekTestTracks = [];
  window.morvekTestOpened = null;
  const { endTrack, loadLibraries, pushStereo } = morvekVideo;
  let soundHash = 0x811c9dc5;
  morvekVideo.pushStereo = function recordSound(frames, maker, stereo) {
    for (const word of new Uint32Array(stereo.buffer, stereo.byteOffset, stereo.length)) {
      soundHash = Math.imul(soundHash ^ word, 0x01000193);
    }
    return pushStereo.call(this, frames, maker, stereo);
  };
  morvekVideo.endTrack = async function recordTrack(job, toFrames) {
    const { name, decoded, kept, trim } = job.sound.track;
    const ended = await endTrack.call(this, job, toFrames);
    window.morvekTestTracks.push({ name, decoded, kept, trim, soundSoFar: (soundHash >>> 0).toString(16) });
    return ended;
  };
  morvekVideo.loadLibraries = async function recordOpen() {
    const libraries = await loadLibraries.call(this);
    const { frames } = libraries;
    const open = frames._morvekFramesOpen;
    if (!open.recorded) {
      frames._morvekFramesOpen = (width, height, fps, fpsDenominator, painMode, flashLimit, fill, gain) => {
        window.morvekTestOpened = { width, height, fps, painMode, flashLimit, fill, gain: frames.UTF8ToString(gain) };
        return open(width, height, fps, fpsDenominator, painMode, flashLimit, fill, gain);
      };
      frames._morvekFramesOpen.recorded = true;
    }
    return libraries;
  };
}


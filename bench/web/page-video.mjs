// @file page-video.mjs
// @brief The page's video in headless chromium: memory for a 10-minute track against a 1-minute one (1024 x 768,
// 30 fps), the 720p60 render time against the music's length, and the 1080p60 render time against morvek-capture's.
// Usage: node page-video.mjs WEB_DIR CAPTURE_BINARY
//
// The music is made here (sox, lame): noise under a slow tremolo, as MP3 at 128 kbit/s. Memory is the peak of
// the page's JavaScript heap (chromium's own figure, the show's thread only), of the frames' WebAssembly memory in
// the video's worker (as the worker reports it), and of the resident memory of all the browser's processes,
// sampled every quarter of a second through the render.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, launchBrowser, waitForState } from '../../tests/web/support/harness.mjs';
import { browserResident } from './browser-memory.mjs';

const [webDir, capture] = process.argv.slice(2);
if (!webDir || !capture) {
  console.error('usage: node page-video.mjs WEB_DIR CAPTURE_BINARY');
  process.exit(2);
}
const work = mkdtempSync(join(tmpdir(), 'morvek-video-bench-'));

function makeTrack(name, seconds) {
  const wav = join(work, `${name}.wav`);
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', '-b', '16', wav, 'synth', String(seconds), 'pinknoise',
                       'vol', '0.3', 'tremolo', '0.7', '80']);
  const mp3 = join(work, `${name}.mp3`);
  execFileSync('lame', ['--quiet', '-b', '128', wav, mp3]);
  rmSync(wav);
  return mp3;
}

const server = await startServer({ webDir, fixturesDir: work, referenceFile: null });
const browser = await launchBrowser();
const mb = (bytes) => (bytes / 1e6).toFixed(1);

/// Renders `file` in a fresh page; the render's seconds and the peaks of heap and wasm memory in bytes.
async function render(file, size, fps) {
  const page = await browser.newPage();
  try {
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    await page.goto(server.url('none'));
    await waitForState(page, 'settings');
    await page.setInputFiles('#music-file', file);
    await page.selectOption('#video-size', size);
    await page.selectOption('#video-fps', String(fps));
    let peakHeap = 0;
    let peakWasm = 0;
    let peakResident = 0;
    const started = Date.now();
    await page.click('#make-video');
    for (;;) {
      const state = await page.evaluate(() => document.body.dataset.video);
      const { metrics } = await session.send('Performance.getMetrics');
      peakHeap = Math.max(peakHeap, metrics.find((metric) => metric.name === 'JSHeapUsedSize').value);
      peakWasm = Math.max(peakWasm, await page.evaluate(() => morvekVideo.workerMemory));
      peakResident = Math.max(peakResident, browserResident(browser));
      if (state !== 'rendering') {
        if (state !== 'done') throw new Error(`the render of ${file} ended ${state}: ${await page.textContent('#video-status')}`);
        break;
      }
      await page.waitForTimeout(250);
    }
    return { seconds: (Date.now() - started) / 1000, peakHeap, peakWasm, peakResident };
  } finally {
    await page.close();
  }
}

try {
  const minute = makeTrack('minute', 60);
  const tenMinutes = makeTrack('ten-minutes', 600);

  const short = await render(minute, '1024x768', 30);
  const long = await render(tenMinutes, '1024x768', 30);
  console.log(`memory, 1024x768 30 fps: 1 minute ${mb(short.peakHeap)} MB heap + ${mb(short.peakWasm)} MB wasm, `
              + `${mb(short.peakResident)} MB resident; 10 minutes ${mb(long.peakHeap)} MB heap + `
              + `${mb(long.peakWasm)} MB wasm, ${mb(long.peakResident)} MB resident; difference `
              + `${mb(long.peakHeap + long.peakWasm - short.peakHeap - short.peakWasm)} MB heap and wasm, `
              + `${mb(long.peakResident - short.peakResident)} MB resident`);

  const hd = await render(minute, '720p', 60);
  console.log(`720p60 render of 60 s of music: ${hd.seconds.toFixed(1)} s, ${(hd.seconds / 60).toFixed(2)} of the music's length`);

  const fullHd = await render(minute, '1080p', 60);
  const captureStart = Date.now();
  execFileSync(capture, ['--seconds', 'track', '--size', '1080p', '--fps', '60', minute, join(work, 'capture.mp4')],
               { stdio: 'ignore' });
  const captureSeconds = (Date.now() - captureStart) / 1000;
  console.log(`1080p60 render of 60 s of music: page ${fullHd.seconds.toFixed(1)} s, morvek-capture `
              + `${captureSeconds.toFixed(1)} s, page / capture ${(fullHd.seconds / captureSeconds).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}

// @file page-long-mp3.mjs
// @brief What a long MP3's video costs before and as it starts: for a 10-minute and a 200-minute MP3 at 128 kbit/s
// (no Xing tag, as a stream cut from a radio has none), the seconds from "make a video…" to its first frame and the
// peak resident memory of all the browser's processes until three seconds after it, sampled every 100 ms.
// Usage: node page-long-mp3.mjs WEB_DIR
//
// The music is one minute of noise made here (sox, lame -t), repeated. The browser is told it has room for any
// video, so that the length is what is measured, not the disk of the machine.
import { execFileSync } from 'node:child_process';
import { appendFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, launchBrowser, waitForState } from '../../tests/web/support/harness.mjs';
import { browserResident } from './browser-memory.mjs';

const [webDir] = process.argv.slice(2);
if (!webDir) {
  console.error('usage: node page-long-mp3.mjs WEB_DIR');
  process.exit(2);
}
const work = mkdtempSync(join(tmpdir(), 'morvek-long-mp3-'));
const mb = (bytes) => (bytes / 1e6).toFixed(0);

function makeTrack(name, minutes) {
  const wav = join(work, 'minute.wav');
  const minute = join(work, 'minute.mp3');
  execFileSync('sox', ['-R', '-n', '-r', '44100', '-c', '2', '-b', '16', wav, 'synth', '60', 'pinknoise', 'vol', '0.3']);
  execFileSync('lame', ['--quiet', '-t', '-b', '128', wav, minute]);
  const bytes = readFileSync(minute);
  const path = join(work, `${name}.mp3`);
  for (let i = 0; i < minutes; i += 1) appendFileSync(path, bytes);
  return path;
}

const server = await startServer({ webDir, fixturesDir: work, referenceFile: null });

/// Starts the video of `file` in a browser of its own: seconds to its first frame and the peak resident bytes.
async function start(file) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.addInitScript(() => { navigator.storage.estimate = async () => ({ quota: 1e13, usage: 0 }); });
    await page.goto(server.url('none'));
    await waitForState(page, 'settings');
    await page.setInputFiles('#music-file', file);
    let peak = browserResident(browser);
    const started = Date.now();
    await page.click('#make-video');
    let firstFrame = null;
    while (firstFrame === null || Date.now() < firstFrame + 3000) {
      peak = Math.max(peak, browserResident(browser));
      const { state, progress } = await page.evaluate(() => ({ state: document.body.dataset.video,
                                                               progress: Number(document.body.dataset.videoProgress) }));
      if (state !== 'rendering') throw new Error(`the video ended ${state}: ${await page.textContent('#video-status')}`);
      if (firstFrame === null && progress > 0) firstFrame = Date.now();
      if (Date.now() - started > 300000) throw new Error('no frame after five minutes');
      await page.waitForTimeout(100);
    }
    await page.click('#video-cancel');
    return { seconds: (firstFrame - started) / 1000, peak };
  } finally {
    await browser.close();
  }
}

try {
  const short = await start(makeTrack('ten-minutes', 10));
  const long = await start(makeTrack('two-hundred-minutes', 200));
  console.log(`long MP3s' videos, 1024x768 30 fps: 10 minutes (9.6 MB) first frame after ${short.seconds.toFixed(1)} s, `
              + `peak ${mb(short.peak)} MB resident; 200 minutes (192 MB) first frame after `
              + `${long.seconds.toFixed(1)} s, peak ${mb(long.peak)} MB resident; difference `
              + `${mb(long.peak - short.peak)} MB`);
} finally {
  await server.close();
  rmSync(work, { recursive: true, force: true });
}

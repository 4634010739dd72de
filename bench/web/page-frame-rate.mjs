// @file page-frame-rate.mjs
// @brief Frames per second the page shows in headless chromium on a loud track, counted over five seconds, with the
// longest gap between two frames and how many gaps are longer than 33 ms (two frames at 60 Hz).
// Usage: node page-frame-rate.mjs WEB_DIR FIXTURES_DIR [fill|video]   (FIXTURES_DIR holds loud.mp3 and first.mp3)
// With `fill`, the show fills a 1920 x 1080 window (?fill), its frame 1366 x 768. With `video`, it does so while the
// page makes a 1080p video at 60 frames a second of first.mp3 (looped in the show), counted once the video has begun.
import { join } from 'node:path';
import { startServer, launchBrowser, startShow, waitForFrame } from '../../tests/web/support/harness.mjs';

const [webDir, fixturesDir, mode] = process.argv.slice(2);
const fill = mode === 'fill' || mode === 'video';
const video = mode === 'video';
const server = await startServer({ webDir, fixturesDir, referenceFile: null });
const browser = await launchBrowser([], fill ? { viewport: { width: 1920, height: 1080 } } : {});
try {
  const page = await browser.newPage();
  await startShow(page, `${server.url('loud')}${fill ? '?fill' : ''}`, { loop: video }, video ? async () => {
    await page.setInputFiles('#music-file', join(fixturesDir, 'first.mp3'));
    await page.waitForFunction(() => document.getElementById('input-in-use').textContent === 'music: first.mp3');
    await page.selectOption('#video-size', '1080p');
    await page.selectOption('#video-fps', '60');
    await page.click('#make-video');
  } : null);
  await waitForFrame(page, (runs) => runs.some((run) => run.kind === 'noise'));
  if (video) {
    await page.waitForFunction(() => Number(document.body.dataset.videoProgress) > 0.01, null, { timeout: 60000 });
  }
  const { fps, frame, longest, late, rendering } = await page.evaluate(async () => {
    const times = [];
    const show = morvekShow.showFrame.bind(morvekShow);
    morvekShow.showFrame = (...args) => { times.push(performance.now()); show(...args); };
    const start = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 5000));
    const gaps = times.slice(1).map((time, index) => time - times[index]);
    const canvas = document.querySelector('#show canvas');
    return { fps: times.length * 1000 / (performance.now() - start), frame: `${canvas.width} x ${canvas.height}`,
             longest: Math.max(0, ...gaps), late: gaps.filter((gap) => gap > 33).length,
             rendering: document.body.dataset.video === 'rendering' };
  });
  const window = fill ? 'filling a 1920 x 1080 window' : 'in a 1280 x 900 window';
  const during = video ? `, during a 1080p60 video${rendering ? '' : ' (which ended within the count)'}` : '';
  console.log(`page frame rate in headless chromium, loud track, ${frame} frame ${window}${during}: `
              + `${fps.toFixed(1)} frames per second, longest gap ${longest.toFixed(0)} ms, ${late} gaps over 33 ms`);
} finally {
  await browser.close();
  await server.close();
}

// @file page-frame-rate.mjs
// @brief Frames per second the page shows in headless chromium on a loud track, counted over five seconds.
// Usage: node page-frame-rate.mjs WEB_DIR FIXTURES_DIR [fill]   (FIXTURES_DIR holds loud.mp3)
// With `fill`, the show fills a 1920 x 1080 window (?fill), its frame 1366 x 768.
import { startServer, launchBrowser, startShow, waitForFrame } from '../../tests/web/support/harness.mjs';

const [webDir, fixturesDir, mode] = process.argv.slice(2);
const fill = mode === 'fill';
const server = await startServer({ webDir, fixturesDir, referenceFile: null });
const browser = await launchBrowser([], fill ? { viewport: { width: 1920, height: 1080 } } : {});
try {
  const page = await browser.newPage();
  await startShow(page, `${server.url('loud')}${fill ? '?fill' : ''}`);
  await waitForFrame(page, (runs) => runs.some((run) => run.kind === 'noise'));
  const { fps, frame } = await page.evaluate(async () => {
    let frames = 0;
    const show = morvekShow.showFrame.bind(morvekShow);
    morvekShow.showFrame = (...args) => { ++frames; show(...args); };
    const start = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 5000));
    const canvas = document.querySelector('#show canvas');
    return { fps: frames * 1000 / (performance.now() - start), frame: `${canvas.width} x ${canvas.height}` };
  });
  const window = fill ? 'filling a 1920 x 1080 window' : 'in a 1280 x 900 window';
  console.log(`page frame rate in headless chromium, loud track, ${frame} frame ${window}: `
              + `${fps.toFixed(1)} frames per second`);
} finally {
  await browser.close();
  await server.close();
}

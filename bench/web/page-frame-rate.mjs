// @file page-frame-rate.mjs
// @brief Frames per second the page shows in headless chromium on a loud track, counted over five seconds.
// Usage: node page-frame-rate.mjs WEB_DIR FIXTURES_DIR   (FIXTURES_DIR holds loud.mp3)
import { startServer, launchBrowser, startShow, waitForFrame } from '../../tests/web/support/harness.mjs';

const [webDir, fixturesDir] = process.argv.slice(2);
const server = await startServer({ webDir, fixturesDir, referenceFile: null });
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await startShow(page, server.url('loud'));
  await waitForFrame(page, (runs) => runs.some((run) => run.kind === 'noise'));
  const fps = await page.evaluate(async () => {
    let frames = 0;
    const show = morvekShow.showFrame.bind(morvekShow);
    morvekShow.showFrame = (...args) => { ++frames; show(...args); };
    const start = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 5000));
    return frames * 1000 / (performance.now() - start);
  });
  console.log(`page frame rate in headless chromium, loud track: ${fps.toFixed(1)} frames per second`);
} finally {
  await browser.close();
  await server.close();
}

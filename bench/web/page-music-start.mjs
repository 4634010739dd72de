// @file page-music-start.mjs
// @brief How soon the page's music shows, short or two hours long: page load to the settings
// window, and OK to the first loud frame, in headless chromium; the median of five runs each.
// Usage: node page-music-start.mjs WEB_DIR FIXTURES_DIR   (FIXTURES_DIR holds loud.mp3 and long.mp3)
import { startServer, launchBrowser, waitForState, waitForFrame } from '../../tests/web/support/harness.mjs';

const [webDir, fixturesDir] = process.argv.slice(2);
const runs = 5;
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const server = await startServer({ webDir, fixturesDir, referenceFile: null });
const browser = await launchBrowser();
try {
  for (const fixture of ['loud', 'long']) {
    const toSettings = [];
    const toLoud = [];
    for (let run = 0; run < runs; ++run) {
      const page = await browser.newPage();
      const loading = Date.now();
      await page.goto(server.url(fixture));
      await waitForState(page, 'settings', 30000);
      toSettings.push(Date.now() - loading);
      await page.keyboard.press('Enter');
      const pressed = Date.now();
      const frame = await waitForFrame(page, (seen) => seen.some((row) => row.kind === 'noise'), 30000);
      if (!frame?.some((row) => row.kind === 'noise')) throw new Error(`${fixture}: no loud frame within 30 s`);
      toLoud.push(Date.now() - pressed);
      await page.close();
    }
    console.log(`${fixture}.mp3: load to settings window ${median(toSettings)} ms, OK to first loud frame `
                + `${median(toLoud)} ms (median of ${runs}; all: ${toLoud.join(', ')} ms)`);
  }
} finally {
  await browser.close();
  await server.close();
}

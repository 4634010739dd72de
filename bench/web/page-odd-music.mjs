// @file page-odd-music.mjs
// @brief The page's memory and time over the odd and hostile music files: for each file, chosen during the
// show in a fresh page, the peak of the page's JavaScript heap (chromium's own figure) and of its renderer's
// resident memory (from /proc), sampled every 20 ms until the page has answered and half a second after, and
// how long the answer took. Usage: node page-odd-music.mjs WEB_DIR FIXTURES_DIR
//
// FIXTURES_DIR is tests/web/make-fixtures.sh's folder (the show starts on its soft tone); the odd files are
// those of the page's test (tests/web/support/odd-music.mjs), written to a folder removed at the end.
import { join } from 'node:path';
import { startServer, launchBrowser, startShow, frameRows } from '../../tests/web/support/harness.mjs';
import { oddCases, writeOddFiles, largestRendererBytes } from '../../tests/web/support/odd-music.mjs';

const [webDir, fixturesDir] = process.argv.slice(2);
if (!webDir || !fixturesDir) {
  console.error('usage: node page-odd-music.mjs WEB_DIR FIXTURES_DIR');
  process.exit(2);
}

const odd = writeOddFiles();
const server = await startServer({ webDir, fixturesDir });
const browser = await launchBrowser();
const mb = (bytes) => (bytes / 2 ** 20).toFixed(1);
const loudBand = (runs) => runs.map((run) => run.kind).join() === 'black,noise,black';

/// The peaks while `c` is chosen during the show and answered: { heap, rss, answerMs, before: { heap, rss } }.
async function measure(c) {
  const page = await browser.newPage();
  try {
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    const heap = async () => (await session.send('Performance.getMetrics')).metrics
      .find((metric) => metric.name === 'JSHeapUsedSize').value;
    await startShow(page, server.url('soft'));
    await page.waitForTimeout(500);
    const before = { heap: await heap(), rss: largestRendererBytes() };
    const peak = { heap: before.heap, rss: before.rss };
    const sample = async () => {
      peak.heap = Math.max(peak.heap, await heap());
      peak.rss = Math.max(peak.rss, largestRendererBytes());
    };
    const answered = async () => c.line === null
      ? loudBand(await frameRows(page) ?? [])
      : page.evaluate(() => document.querySelectorAll('#notes > p').length > 0);
    const started = Date.now();
    await page.setInputFiles('#music-file', odd.path(c));
    let answerMs = null;
    while (Date.now() - started < 15000) {
      await sample();
      if (answerMs === null && await answered()) answerMs = Date.now() - started;
      if (answerMs !== null && Date.now() - started > answerMs + 500) break;
      await page.waitForTimeout(20);
    }
    return { ...peak, answerMs, before };
  } finally {
    await page.close();
  }
}

try {
  console.log('file                 answer   ms   peak heap MB (before)   peak renderer RSS MB (before)');
  for (const c of oddCases) {
    const { heap, rss, answerMs, before } = await measure(c);
    const answer = c.line === null ? 'plays' : 'refused';
    console.log(`${JSON.stringify(c.file).padEnd(20)} ${answer.padEnd(8)} ${String(answerMs ?? 'none').padStart(4)}   ` +
                `${mb(heap).padStart(6)} (${mb(before.heap)})          ${mb(rss).padStart(6)} (${mb(before.rss)})`);
  }
} finally {
  await browser.close();
  await server.close();
  odd.remove();
}

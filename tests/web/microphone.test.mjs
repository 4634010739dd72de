// @file microphone.test.mjs
// @brief The page listening to a microphone in headless chromium: the fake capture device fed
// from a generated WAV, and a browser that refuses the microphone.
//
// Environment: as page.test.mjs; MORVEK_WEB_FIXTURES holds microphone.wav (a second loud,
// a second of the soft tone, 16-bit: chromium's fake device gives silence for 24-bit files).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startServer, launchBrowser, waitForState, waitForFrame, startShow, notes, pageState, speakerPeak, withPage,
} from './support/harness.mjs';

const loudBand = (runs) => runs.map((run) => run.kind).join() === 'black,noise,black';
const softBar = (runs) => runs.some((run) => run.kind === 'grey 222');
const fakeDevice = '--use-fake-device-for-media-stream';

let server;
let listening;  // takes the fake microphone without asking
let refusing;   // has a microphone but no permission to use it

before(async () => {
  server = await startServer({ webDir: process.env.MORVEK_WEB_DIR, fixturesDir: process.env.MORVEK_WEB_FIXTURES });
  const wav = join(process.env.MORVEK_WEB_FIXTURES, 'microphone.wav');
  listening = await launchBrowser([fakeDevice, '--use-fake-ui-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`]);
  refusing = await launchBrowser([fakeDevice]);
  await refusing.context.clearPermissions();
});

after(async () => {
  await listening?.close();
  await refusing?.close();
  await server?.close();
});

const listen = (page) => page.click('#listen');


test('listening to a microphone, the frames follow its loud and soft passages and nothing is played',
  () => withPage(listening, async (page) => {
    // No music of the page's own: whatever shows comes from the microphone.
    await startShow(page, server.url('missing'), { sound: true }, async () => {
      await listen(page);
      await page.waitForFunction(() => document.body.dataset.input === 'microphone', null, { timeout: 5000 });
    });
    assert.equal(await page.locator('#input-in-use').textContent(), 'listening to a microphone');
    assert.ok(loudBand(await waitForFrame(page, loudBand)), 'a loud frame');
    assert.ok(softBar(await waitForFrame(page, softBar)), 'a soft frame');
    assert.ok(loudBand(await waitForFrame(page, loudBand)), 'loud again');
    assert.equal(await speakerPeak(page), 0);
  }));

test('a file chosen while listening to a microphone becomes the input again', () => withPage(listening, async (page) => {
  await startShow(page, server.url('soft'), {}, async () => {
    await listen(page);
    await page.waitForFunction(() => document.body.dataset.input === 'microphone', null, { timeout: 5000 });
    await page.setInputFiles('#music-file', join(process.env.MORVEK_WEB_FIXTURES, 'soft.mp3'));
    await page.waitForFunction(() => document.body.dataset.input === 'file', null, { timeout: 5000 });
  });
  // The soft file alone: no loud frame from the microphone for two seconds, which hold two loud passages.
  const loud = await waitForFrame(page, loudBand, 2000);
  assert.ok(!loudBand(loud), 'the microphone still shows');
  assert.ok(softBar(await waitForFrame(page, softBar)));
  assert.ok((await speakerPeak(page)) > 0, 'the file is heard');
}));

// A browser that has no microphone to give is told so by chromium itself; this machine may have one,
// so that answer is made up in the page as chromium words it.
const noMicrophone = () => {
  navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Requested device not found',
                                                                               'NotFoundError'));
};

for (const { what, browser, setUp, reason } of [
  { what: 'a refused microphone', browser: () => refusing, setUp: null,
    reason: 'the browser was not allowed to use a microphone' },
  { what: 'no microphone', browser: () => listening, setUp: noMicrophone, reason: 'no microphone was found' },
]) {
  test(`${what} gives a line and the file show still works`, () => withPage(browser(), async (page) => {
    if (setUp) await page.addInitScript(setUp);
    await startShow(page, server.url('loud'), {}, async () => {
      await listen(page);
      await page.waitForFunction(() => document.querySelectorAll('#notes > p').length > 0, null, { timeout: 5000 });
    });
    assert.deepEqual(await notes(page), [`cannot listen to a microphone: ${reason}`]);
    assert.equal(await page.evaluate(() => document.body.dataset.input), 'file');
    assert.ok(loudBand(await waitForFrame(page, loudBand)), 'the page\'s music');
    assert.equal(await pageState(page), 'running');
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
  }));
}

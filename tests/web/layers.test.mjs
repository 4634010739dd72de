// @file layers.test.mjs
// @brief The page as a layer, in headless chromium: the transparent WebM, played in a <video> over a coloured page,
// and the picture behind the band (a chosen file, each track's cover) in the videos and the show, its frames held to
// morvek-capture's.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files),
// MORVEK_CAPTURE (the native morvek-capture, for the reference frames).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startShow } from './support/harness.mjs';
import { download, fixture, kBandRows, kFps, makeVideo, privateFiles, probe, recordFrames, session, waitForVideo,
         withPage } from './support/video-page.mjs';

const kWidth = 1024;
const kHeight = 768;
const kFrames = 4 * kFps;  // video.wav and its covered copies

/// FNV-1a over one byte of each pixel (`byteOf` of its 32-bit word, B, G, R, 0 in memory), of the rows `rows` says
/// to take: one figure a frame, as the worker's prelude below takes it.
function hashes(bytes, { byteOf, rows }) {
  const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
  const pixels = kWidth * kHeight;
  const figures = [];
  for (let start = 0; start + pixels <= words.length; start += pixels) {
    let hash = 0x811c9dc5;
    for (let y = 0; y < kHeight; y += 1) {
      if (!rows(y)) continue;
      for (let i = start + y * kWidth; i < start + (y + 1) * kWidth; i += 1) {
        hash = Math.imul(hash ^ byteOf(words[i]), 0x01000193);
      }
    }
    figures.push(hash >>> 0);
  }
  return figures;
}
const colour = (word) => word & 0xffffff;
const grey = (word) => word & 0xff;
const everyRow = () => true;
// Outside the band the show is black: there a frame is the picture alone, whatever the sound made of the band.
const outsideBand = (y) => y < kBandRows[0] || y > kBandRows[1];

/// morvek-capture --lossless with `options` of `music` at 1024 x 768, 30 fps: its frames' figures as `hashes` takes
/// them; as it fails, its message.
function capture(music, options, figures) {
  const reference = join(session.work, 'reference.mkv');
  const run = spawnSync(process.env.MORVEK_CAPTURE, ['--lossless', ...options, '--seconds', 'track', '--fps',
                                                     String(kFps), fixture(music), reference], { encoding: 'utf8' });
  if (run.status !== 0) return { message: run.stderr.trim() };
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', reference, '-f', 'rawvideo', '-pix_fmt', 'bgr0', '-'],
                           { maxBuffer: 1 << 30 });
  return { hashes: hashes(raw, figures) };
}

// In the video's worker: each frame handed to VideoFrame, hashed over the rows outside the band as hashes() does.
function recordOutsideBand() {
  window.morvekTestOutside = [];
  const Original = window.VideoFrame;
  window.VideoFrame = function VideoFrame(data, init) {
    if (ArrayBuffer.isView(data) && init?.format === 'BGRX') {
      const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength / 4);
      const width = init.codedWidth;
      let hash = 0x811c9dc5;
      for (let y = 0; y < init.codedHeight; y += 1) {
        if (y >= 202 && y <= 535) continue;
        for (let i = y * width; i < (y + 1) * width; i += 1) hash = Math.imul(hash ^ (words[i] & 0xffffff), 0x01000193);
      }
      window.morvekTestOutside.push(hash >>> 0);
    }
    return new Original(data, init);
  };
  window.VideoFrame.prototype = Original.prototype;
}

/// Picks the picture behind the band as the visitor does: a file through "choose a picture…", or each track's cover.
async function choosePicture(page, picture) {
  if (picture === 'cover') await page.selectOption('#picture-behind', 'cover');
  else await page.setInputFiles('#picture-file', fixture(picture));
}

/// The first frame at which `made` differs from `expected`, -1 for none, with the counts checked.
function firstDifference(made, expected) {
  assert.equal(made.length, expected.length, `${made.length} frames, the capture's ${expected.length}`);
  return made.findIndex((hash, frame) => hash !== expected[frame]);
}

test('a transparent WebM is VP9 with alpha and Opus, each frame white light whose opacity is the grey of '
     + 'morvek-capture --lossless\'s frame', () => withPage(async (page) => {
  const expected = capture('video.wav', [], { byteOf: grey, rows: everyRow });
  await page.selectOption('#video-format', 'transparent');
  await makeVideo(page, 'video.wav');
  assert.equal(await waitForVideo(page), 'done', await page.textContent('#video-status'));
  assert.equal(firstDifference(await page.evaluate(() => window.morvekTestFrames), expected.hashes), -1);
  assert.equal(await page.evaluate(() => window.morvekTestWhite), true, 'every pixel is white');
  const video = await download(page);
  assert.equal(video.name, 'video.webm');
  const { streams, format } = probe(video.path);
  assert.match(format.format_name, /webm/);
  assert.deepEqual(streams.map((stream) => stream.codec_name).sort(), ['opus', 'vp9']);
  // The alpha as a second stream beside each frame, which WebM announces on the track.
  const tags = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v', '-show_entries',
                                                   'stream_tags', '-of', 'json', video.path])).streams[0].tags;
  assert.equal(tags?.alpha_mode ?? tags?.ALPHA_MODE, '1');

  // Played in a <video> over a green page: green where the show is black, light in the band where it is loud.
  const player = await session.browser.newPage();
  try {
    await player.setViewportSize({ width: kWidth, height: kHeight });
    await player.setContent('<body style="margin:0;background:#00c000"><video muted></video></body>');
    const bytes = readFileSync(video.path).toString('base64');
    await player.evaluate(async (base64) => {
      const video = document.querySelector('video');
      video.src = URL.createObjectURL(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))],
                                               { type: 'video/webm' }));
      await new Promise((resolve, reject) => { video.onloadeddata = resolve; video.onerror = reject; });
      // Half a second in: the first second of video.wav is loud.
      video.currentTime = 0.5;
      await new Promise((resolve) => { video.onseeked = resolve; });
    }, bytes);
    const shot = join(session.work, 'over-green.png');
    await player.screenshot({ path: shot, clip: { x: 0, y: 0, width: kWidth, height: kHeight } });
    const rgb = execFileSync('ffmpeg', ['-v', 'error', '-i', shot, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                             { maxBuffer: 1 << 24 });
    const at = (x, y) => [...rgb.subarray((y * kWidth + x) * 3, (y * kWidth + x) * 3 + 3)];
    for (const y of [20, 150, 600, 740]) {
      for (const x of [10, 512, 1000]) {
        const [r, g, b] = at(x, y);
        assert.ok(r < 16 && b < 16 && Math.abs(g - 0xc0) < 16, `(${x}, ${y}) outside the band is the page's green: ${r} ${g} ${b}`);
      }
    }
    let lit = 0;
    for (let y = kBandRows[0]; y <= kBandRows[1]; y += 1) {
      for (let x = 0; x < kWidth; x += 1) if (at(x, y)[0] > 64) lit += 1;
    }
    assert.ok(lit > kWidth * 10, `${lit} pixels of the band are light over the green`);
  } finally {
    await player.close();
  }
}, { inWorker: [recordFrames] }));

for (const picture of ['behind.jpg', 'behind.png', 'behind.webp']) {
  test(`a picture behind the band (${picture}) gives the frames of morvek-capture --lossless --background FILE`,
       () => withPage(async (page) => {
    const expected = capture('video.wav', ['--background', fixture(picture)], { byteOf: colour, rows: everyRow });
    await choosePicture(page, picture);
    await makeVideo(page, 'video.wav');
    assert.equal(await waitForVideo(page), 'done', await page.textContent('#video-status'));
    assert.equal(firstDifference(await page.evaluate(() => window.morvekTestFrames), expected.hashes), -1);
  }, { inWorker: [recordFrames] }));
}

// FLAC's sound decodes to the same samples in the browser as in FFmpeg: its frames are compared whole. An MP3's or an
// AAC's do not (the browser keeps an AAC's priming, two frames more), so theirs are compared where the show is black:
// there every frame of both is the cover alone, the same one.
for (const { music, rows, what } of [
  { music: 'covered.flac', rows: everyRow, what: 'a FLAC picture' },
  { music: 'covered.mp3', rows: outsideBand, what: 'an ID3v2 APIC frame' },
  { music: 'covered.m4a', rows: outsideBand, what: 'an MP4 covr' },
]) {
  test(`each track's cover from ${what} gives the frames of morvek-capture --lossless --background cover`
       + (rows === everyRow ? '' : ' outside the band'), () => withPage(async (page) => {
    const expected = capture(music, ['--background', 'cover'], { byteOf: colour, rows });
    const black = capture(music, [], { byteOf: colour, rows });
    await choosePicture(page, 'cover');
    await makeVideo(page, music);
    assert.equal(await waitForVideo(page), 'done', await page.textContent('#video-status'));
    assert.notEqual(expected.hashes[0], black.hashes[0], 'the cover shows in the capture');
    if (rows === everyRow) {
      const made = await page.evaluate(() => window.morvekTestFrames);
      assert.equal(made.length, kFrames);
      assert.equal(firstDifference(made, expected.hashes), -1);
    } else {
      const made = await page.evaluate(() => window.morvekTestOutside);
      assert.ok(Math.abs(made.length - kFrames) <= 2, `${made.length} frames`);
      assert.deepEqual([...new Set(made)], [...new Set(expected.hashes)]);
      assert.equal(new Set(expected.hashes).size, 1);
    }
  }, { inWorker: [recordFrames, recordOutsideBand] }));
}

test('a picture that is not one is refused in morvek-capture\'s words, and nothing is stored',
     () => withPage(async (page) => {
  const refused = capture('video.wav', ['--background', fixture('not-a-picture.png')], { byteOf: colour, rows: everyRow });
  assert.ok(refused.message, 'the capture refuses it');
  await choosePicture(page, 'not-a-picture.png');
  await makeVideo(page, 'video.wav');
  assert.equal(await waitForVideo(page), 'failed');
  // The capture names the file by its path, the page by the name the visitor chose.
  const line = await page.textContent('#video-status');
  assert.equal(line, 'cannot use the picture not-a-picture.png: it is not a JPEG, PNG or WebP picture');
  assert.ok(refused.message.endsWith(line.slice(line.indexOf(':'))), refused.message);
  assert.deepEqual(await privateFiles(page), []);
}));

test('a transparent WebM with a picture behind is refused in a line before anything is made',
     () => withPage(async (page) => {
  await choosePicture(page, 'behind.png');
  await page.selectOption('#video-format', 'transparent');
  await makeVideo(page, 'video.wav');
  assert.equal(await waitForVideo(page), 'failed');
  assert.match(await page.textContent('#video-status'), /^A transparent WebM cannot have a picture behind the band/);
  assert.deepEqual(await privateFiles(page), []);
}));

/// The show's canvas now, hashed over the rows outside the band as hashes() hashes the capture's.
function canvasOutsideBand(page) {
  return page.evaluate(([from, to]) => {
    const canvas = document.querySelector('#show canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 0x811c9dc5;
    for (let y = 0; y < canvas.height; y += 1) {
      if (y >= from && y <= to) continue;
      for (let i = y * canvas.width * 4; i < (y + 1) * canvas.width * 4; i += 4) {
        hash = Math.imul(hash ^ ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]), 0x01000193);
      }
    }
    return { hash: hash >>> 0, width: canvas.width, height: canvas.height };
  }, kBandRows);
}

// The show draws the band over the picture by the same rule and decoder: where the show is black its canvas is the
// capture's frame there, the picture alone.
for (const { picture, music } of [{ picture: 'behind.webp', music: 'video.wav' },
                                   { picture: 'cover', music: 'covered.flac' }]) {
  test(`the show over ${picture === 'cover' ? "the track's cover" : picture} is morvek-capture --background's frame `
       + 'where the show is black', () => withPage(async (page) => {
    const expected = capture(music, ['--background', picture === 'cover' ? 'cover' : fixture(picture)],
                             { byteOf: colour, rows: outsideBand });
    await startShow(page, session.server.url('loud'), {}, async (shown) => {
      await shown.setInputFiles('#music-file', fixture(music));
      await choosePicture(shown, picture);
    });
    await page.waitForFunction(() => document.querySelector('#show canvas'));
    let canvas;
    for (let tries = 0; tries < 50; tries += 1) {
      canvas = await canvasOutsideBand(page);
      if (canvas.hash === expected.hashes[0]) break;
      await page.waitForTimeout(100);
    }
    assert.deepEqual([canvas.width, canvas.height], [kWidth, kHeight]);
    assert.equal(canvas.hash, expected.hashes[0]);
  }));
}

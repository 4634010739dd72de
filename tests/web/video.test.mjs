// @file video.test.mjs
// @brief The page's video in headless chromium: the file it offers, its frames against morvek-capture's, cancel,
// music that is not sound, and VP9 in WebM where H.264 is refused.
//
// Environment: MORVEK_WEB_DIR (the built page), MORVEK_WEB_FIXTURES (make-fixtures.sh's files),
// MORVEK_CAPTURE (the native morvek-capture, for the reference frames).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { dropFolder, notes, waitForState } from './support/harness.mjs';
import { download, fixture, frameFigures, frameHashes, kFps, makeVideo, privateFiles, probe, recordFrames,
         session, waitForVideo, withPage } from './support/video-page.mjs';

const kWidth = 1024;
const kHeight = 768;
const kSeconds = 4;  // video.wav

/// The frames of morvek-capture --lossless for `files` as a list, at kFps and 1024 x 768: their figures.
function captureFigures(files, name) {
  const capture = process.env.MORVEK_CAPTURE;
  assert.ok(capture && existsSync(capture), `morvek-capture is built at ${capture}`);
  const reference = join(session.work, `${name}.mkv`);
  execFileSync(capture, ['--lossless', '--seconds', 'track', '--fps', String(kFps), ...files.map(fixture), reference],
               { stdio: 'ignore' });
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', reference, '-f', 'rawvideo', '-pix_fmt', 'bgr0', '-'],
                           { maxBuffer: 1 << 30 });
  return frameFigures(raw, kWidth, kHeight);
}

/// The largest sample of a video's sound, decoded as float by ffmpeg.
function soundPeak(path) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', path, '-vn', '-f', 'f32le', '-'], { maxBuffer: 1 << 28 });
  const samples = new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
  return samples.reduce((peak, sample) => Math.max(peak, Math.abs(sample)), 0);
}

// Frames that heard sound converted by the page's own resampler, or mixed in its own float arithmetic, are close to
// the capture's, not equal: the band's mean grey within this of the capture's, frame by frame. The page's linear
// interpolation loses a little of the highest loudness bins (0.9 dB at 8.6 kHz from 48 kHz), which leaves the loud
// band about 5 greys darker than swresample's; a loud frame taken for a soft one, a track played at the wrong speed
// or a channel mixed wrongly is a difference of tens of greys.
const kCloseGrey = 8;

function assertCloseFrames(made, expected, from, to) {
  for (let frame = from; frame < to; frame += 1) {
    assert.ok(Math.abs(made[frame] - expected[frame]) <= kCloseGrey,
              `frame ${frame}: band mean ${made[frame].toFixed(1)}, the capture's ${expected[frame].toFixed(1)}`);
  }
}

// Opus may overshoot a sample at full scale by a little, as AAC does; never by a factor.
const kOpusFullScale = 1.12;

test('a 4-second WAV at 1024 x 768, 30 fps gives an MP4 of H.264 High and Opus as long as the music, to the frame',
     () => withPage(async (page) => {
  await makeVideo(page, 'video.wav');
  assert.equal(await waitForVideo(page), 'done');
  assert.equal(await page.evaluate(() => document.body.dataset.videoProgress), '1');
  const video = await download(page);
  assert.equal(video.name, 'video.mp4');
  const { streams, format } = probe(video.path);
  assert.match(format.format_name, /mp4/);
  const picture = streams.find((stream) => stream.codec_type === 'video');
  const sound = streams.find((stream) => stream.codec_type === 'audio');
  assert.equal(picture.codec_name, 'h264');
  assert.equal(picture.profile, 'High');
  assert.deepEqual([picture.width, picture.height, picture.r_frame_rate], [kWidth, kHeight, `${kFps}/1`]);
  assert.equal(Number(picture.nb_read_frames), kSeconds * kFps);
  assert.equal(sound.codec_name, 'opus');
  assert.ok(Math.abs(Number(format.duration) - kSeconds) < 0.05, `lasts ${format.duration} s`);
}));

for (const { mode, captureOptions } of [{ mode: 'noise', captureOptions: [] },
                                         { mode: 'picture', captureOptions: ['--pain'] },
                                         { mode: 'flash-limited', captureOptions: ['--flash-limit'] }]) {
  test(`the page's frames before encoding are bit-identical to morvek-capture --lossless in ${mode} mode`,
       () => withPage(async (page) => {
    const capture = process.env.MORVEK_CAPTURE;
    assert.ok(capture && existsSync(capture), `morvek-capture is built at ${capture}`);
    const reference = join(session.work, 'reference.mkv');
    execFileSync(capture, ['--lossless', ...captureOptions, '--seconds', 'track', '--fps', String(kFps),
                           fixture('video.wav'), reference], { stdio: 'ignore' });
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', reference, '-f', 'rawvideo', '-pix_fmt', 'bgr0', '-'],
                             { maxBuffer: 1 << 30 });
    const { hashes: expected, means: expectedMeans } = frameFigures(raw, kWidth, kHeight);
    assert.equal(expected.length, kSeconds * kFps);

    // The settings window's picture-mode box, as the visitor ticks it.
    if (captureOptions.includes('--pain')) await page.click('#settings [data-id="1006"]');
    if (captureOptions.includes('--flash-limit')) await page.check('#flashes');
    await makeVideo(page, 'video.wav');
    assert.equal(await waitForVideo(page), 'done');
    const made = await page.evaluate(() => window.morvekTestFrames);
    assert.equal(made.length, expected.length);
    const first = made.findIndex((hash, frame) => hash !== expected[frame]);
    assert.equal(first, -1, await differsFromCapture(page, first, expectedMeans));
  }, { inWorker: [recordFrames] }));
}

// With fill the frames take the video's shape as morvek-capture --fill makes them: "vertical 1080x1920" and "square
// 1080x1080" always, another size when "fill the screen" is ticked. Every fourth frame of the capture's is compared
// (the whole music, loud and soft, at a quarter of the memory), and the offered file has the size chosen.
for (const { size, tick, width, height, captureOptions } of [
  { size: '1080x1920', tick: false, width: 1080, height: 1920, captureOptions: [] },
  { size: '1080x1080', tick: false, width: 1080, height: 1080, captureOptions: ['--pain'] },
  { size: '720p', tick: true, width: 1280, height: 720, captureOptions: ['--flash-limit'] },
]) {
  test(`${size}${tick ? ' with "fill the screen" ticked' : ''} gives the frames of morvek-capture --fill --lossless `
       + `--size ${size} ${captureOptions.join(' ')}`.trimEnd(), () => withPage(async (page) => {
    const reference = join(session.work, `fill-${size}.mkv`);
    execFileSync(process.env.MORVEK_CAPTURE, ['--lossless', '--fill', '--size', size, ...captureOptions, '--seconds',
                                              'track', '--fps', String(kFps), fixture('video.wav'), reference],
                 { stdio: 'ignore' });
    const kEvery = 4;
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', reference, '-vf', `select=not(mod(n\\,${kEvery}))`,
                                        '-fps_mode', 'passthrough', '-f', 'rawvideo', '-pix_fmt', 'bgr0', '-'],
                             { maxBuffer: 1 << 30 });
    const expected = frameHashes(raw, width, height);
    assert.equal(expected.length, kSeconds * kFps / kEvery);

    if (captureOptions.includes('--pain')) await page.click('#settings [data-id="1006"]');
    if (captureOptions.includes('--flash-limit')) await page.check('#flashes');
    if (tick) await page.check('#fill');
    await makeVideo(page, 'video.wav', { size });
    assert.equal(await waitForVideo(page), 'done');
    const made = (await page.evaluate(() => window.morvekTestFrames)).filter((hash, frame) => frame % kEvery === 0);
    assert.equal(made.length, expected.length);
    const first = made.findIndex((hash, frame) => hash !== expected[frame]);
    assert.equal(first, -1, await differsFromCapture(page, first * kEvery));
    const picture = probe((await download(page)).path).streams.find((stream) => stream.codec_type === 'video');
    assert.deepEqual([picture.width, picture.height], [width, height]);
  }, { inWorker: [recordFrames] }));
}

test('with no music chosen the page\'s own MP3 is rendered, named after it, trimmed to the capture\'s frames',
     () => withPage(async (page) => {
  const reference = join(session.work, 'own.mkv');
  execFileSync(process.env.MORVEK_CAPTURE, ['--lossless', '--seconds', 'track', '--fps', String(kFps),
                                            fixture('loud.mp3'), reference], { stdio: 'ignore' });
  const captured = Number(probe(reference).streams.find((stream) => stream.codec_type === 'video').nb_read_frames);
  await page.click('#make-video');
  assert.equal(await waitForVideo(page), 'done');
  const video = await download(page);
  assert.equal(video.name, 'noise004_040930_.mp4');
  const { streams } = probe(video.path);
  assert.deepEqual(streams.map((stream) => stream.codec_name).sort(), ['h264', 'opus']);
  assert.equal(Number(streams.find((stream) => stream.codec_type === 'video').nb_read_frames), captured);
}));

/// In the page before its scripts: the browser says it has a quota of `quota` bytes for the page, `usage` of them
/// used, whatever the disk of the machine that runs the test.
function roomFor(quota, usage = 0) {
  return `navigator.storage.estimate = async () => ({ quota: ${quota}, usage: ${usage} });`;
}

test('cancel mid-render stops at once, offers nothing and leaves nothing in the private folder',
     () => withPage(async (page) => {
  await makeVideo(page, 'long.mp3');
  await page.waitForFunction(() => Number(document.body.dataset.videoProgress) > 0, null, { timeout: 30000 });
  const pressed = Date.now();
  await page.click('#video-cancel');
  assert.equal(await waitForVideo(page, 5000), 'cancelled');
  assert.ok(Date.now() - pressed < 2000, `stopped ${Date.now() - pressed} ms after cancel`);
  assert.equal(await page.isVisible('#video-download'), false);
  assert.deepEqual(await privateFiles(page), []);
}, { beforeLoad: roomFor(1e12) }));

test('a video larger than the room the browser has left is refused before it starts, with a line that says how '
     + 'much it needs and has, and nothing is stored', () => withPage(async (page) => {
  await makeVideo(page, 'long.mp3');
  assert.equal(await waitForVideo(page), 'failed');
  // 120:23 of music at 1024 x 768 and 30 frames a second, as the room line beside the button reckons it.
  assert.equal(await page.textContent('#video-status'), 'The video needs about 10824 MB of the browser\'s storage, '
               + 'and the browser has room for 900 MB: choose a smaller size, 30 frames a second or less music.');
  assert.match(await page.textContent('#video-space'), /^about 10824 MB for 120:23 of music/);
  assert.deepEqual(await privateFiles(page), []);
  assert.equal(await page.evaluate(() => morvekVideoStore.held.size), 0, 'no file was made for it');
}, { beforeLoad: roomFor(1e9, 1e8) }));

// In the video's worker: how many bytes of the chosen files have been read, and how many of them before the video's
// file was asked for (morvekTestReadBeforeStart).
function countFileReads() {
  window.morvekTestRead = 0;
  const { arrayBuffer, stream } = Blob.prototype;
  // mediabunny and the page read a file, or a slice of it, whole or as a stream: what is handed out is counted.
  Blob.prototype.arrayBuffer = async function countedArrayBuffer() {
    const bytes = await arrayBuffer.call(this);
    window.morvekTestRead += bytes.byteLength;
    return bytes;
  };
  Blob.prototype.stream = function countedStream() {
    return stream.call(this).pipeThrough(new TransformStream({
      transform(chunk, controller) {
        window.morvekTestRead += chunk.byteLength;
        controller.enqueue(chunk);
      },
    }));
  };
  const { askForRoom } = morvekVideo;
  morvekVideo.askForRoom = function countedAsk(message) {
    window.morvekTestReadBeforeStart = window.morvekTestRead;
    return askForRoom.call(this, message);
  };
}

test('a long MP3\'s video starts after reading only the start of the file, and reads the rest as the sound is '
     + 'decoded', () => withPage(async (page) => {
  await makeVideo(page, 'long.mp3');  // 7.2 MB, two hours at 8 kb/s without a Xing tag
  await page.waitForFunction(() => Number(document.body.dataset.videoProgress) > 0.001, null, { timeout: 30000 });
  await page.click('#video-cancel');
  assert.equal(await waitForVideo(page, 5000), 'cancelled');
  const { before, read } = await page.evaluate(() => ({ before: window.morvekTestReadBeforeStart,
                                                         read: window.morvekTestRead }));
  // Reading goes on beside the start, further on a loaded machine; reading the whole file first is the fault.
  assert.ok(before < 3.6e6, `${before} bytes of 7.2 MB read before the video started`);
  assert.ok(read < 6e6, `${read} bytes read by the time it was cancelled, early on`);
}, { beforeLoad: roomFor(1e12), inWorker: [countFileReads] }));

// A single file that the video cannot be made of fails with its reason; in a list it would be skipped with it.
for (const { file, line } of [
  { file: 'text.mp3', line: /^cannot play text\.mp3: not a sound file the show can play$/ },
  { file: 'nine.wav', line: /^cannot play nine\.wav: it has 9 channels; morvek plays at most 8$/ },
]) {
  test(`${file}, which cannot be played, fails with a line that names it, and the show still starts`,
       () => withPage(async (page) => {
    await makeVideo(page, file);
    assert.equal(await waitForVideo(page), 'failed');
    assert.match(await page.textContent('#video-status'), line);
    assert.deepEqual(await privateFiles(page), []);
    await page.keyboard.press('Enter');
    await waitForState(page, 'running');
  }));
}

test('an Opus file at 48 kHz gives as many frames as morvek-capture gives, each close to the capture\'s',
     () => withPage(async (page) => {
  const expected = captureFigures(['loud48.opus'], 'opus');
  assert.equal(expected.means.length, 3 * kFps, 'the capture ends the sound where its granule says');
  await makeVideo(page, 'loud48.opus');
  assert.equal(await waitForVideo(page), 'done');
  const made = await page.evaluate(() => window.morvekTestMeans);
  assert.equal(made.length, expected.means.length);
  assertCloseFrames(made, expected.means, 0, made.length);
}, { inWorker: [recordFrames] }));

// The show and the video give one line for the same file: the show's when it is chosen, the video's when it is made.
for (const { file, line } of [
  { file: 'empty.mp3', line: 'cannot play empty.mp3: it is empty' },
  { file: 'text.mp3', line: 'cannot play text.mp3: not a sound file the show can play' },
  { file: 'tune.xm', line: 'cannot play tune.xm: tracker modules play in the desktop morvek and morvek-capture' },
]) {
  test(`${file} gets one line from the show and the video: "${line}"`, () => withPage(async (page) => {
    await makeVideo(page, file);
    assert.equal(await waitForVideo(page), 'failed');
    assert.equal(await page.textContent('#video-status'), line, 'the video');
    assert.deepEqual(await notes(page), [line], 'the show');
  }));
}

test('where H.264 is refused the video is VP9 and Opus in WebM', () => withPage(async (page) => {
  await makeVideo(page, 'video.wav', { size: '720p' });
  assert.equal(await waitForVideo(page), 'done');
  const video = await download(page);
  assert.equal(video.name, 'video.webm');
  const { streams, format } = probe(video.path);
  assert.match(format.format_name, /webm|matroska/);
  assert.deepEqual(streams.map((stream) => stream.codec_name).sort(), ['opus', 'vp9']);
  const picture = streams.find((stream) => stream.codec_type === 'video');
  assert.deepEqual([picture.width, picture.height], [1280, 720]);
  assert.equal(Number(picture.nb_read_frames), kSeconds * kFps);
}, { inWorker: [() => {
  const original = VideoEncoder.isConfigSupported.bind(VideoEncoder);
  VideoEncoder.isConfigSupported = async (config) => (config.codec.startsWith('avc1')
    ? { supported: false, config } : original(config));
}] }));

test('a browser without WebCodecs says so in a line, and the show still starts', () => withPage(async (page) => {
  await makeVideo(page, 'video.wav');
  assert.equal(await waitForVideo(page), 'failed');
  assert.match(await page.textContent('#video-status'), /no WebCodecs/);
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
}, { beforeLoad: () => { delete window.VideoEncoder; } }));

test('files chosen together are one video, back to back as morvek-capture --seconds track joins them, and one that '
     + 'is not sound is skipped with a line', () => withPage(async (page) => {
  // An MP3 with its encoder delay, words, a WAV and a WAV at 48 kHz: 1.5 s, nothing, 4 s and 2 s.
  const files = ['one.mp3', 'text.mp3', 'video.wav', 'rate48.wav'];
  const expected = captureFigures(files, 'list');
  await makeVideo(page, files);
  assert.equal(await waitForVideo(page), 'done');
  const made = await page.evaluate(() => ({ hashes: window.morvekTestFrames, means: window.morvekTestMeans }));
  assert.equal(made.hashes.length, expected.hashes.length, 'frames of the list');
  assert.equal(made.hashes.length, Math.round(7.5 * kFps));
  // The tracks at 44.1 kHz give the capture's frames exactly, up to the last frame whose window ends before the
  // 48 kHz track, which the page converts with its own resampler.
  const converted = 1.5 * 44100 + 4 * 44100;
  const exactFrames = Math.floor((converted - 1024) / (44100 / kFps)) + 1;
  const first = made.hashes.findIndex((hash, frame) => hash !== expected.hashes[frame]);
  assert.ok(first === -1 || first >= exactFrames, await differsFromCapture(page, first, expected.means));
  assertCloseFrames(made.means, expected.means, exactFrames, made.means.length);
  assert.deepEqual((await notes(page)).filter((line) => line.startsWith('skipped:')),
                   ['skipped: cannot play text.mp3: not a sound file the show can play']);
  const video = await download(page);
  assert.equal(video.name, 'one.mp4');
  assert.ok(Math.abs(Number(probe(video.path).format.duration) - 7.5) < 0.05);
}, { inWorker: [recordFrames] }));

test('a dropped folder is one video of its sound files in the show\'s order, named after the folder',
     () => withPage(async (page) => {
  // The core orders them 2 b, 10 c, then Disc 2's 1 a: loud, soft, loud; the picture is no sound file.
  const expected = captureFigures(['one.mp3', 'two.mp3', 'three.mp3'], 'album');
  await dropFolder(page, 'Album', [
    { folder: 'Album', name: '10 c.mp3', fixture: 'two' }, { folder: 'Album', name: 'cover.jpg' },
    { folder: 'Album', name: '2 b.mp3', fixture: 'one' }, { folder: 'Album/Disc 2', name: '1 a.mp3', fixture: 'three' },
  ]);
  await page.waitForFunction(() => morvekChoices.lastGroup()?.[0] === 'Album/', null, { timeout: 5000 });
  await page.click('#make-video');
  assert.equal(await waitForVideo(page), 'done');
  const made = await page.evaluate(() => window.morvekTestFrames);
  assert.equal(made.length, expected.hashes.length);
  const first = made.findIndex((hash, frame) => hash !== expected.hashes[frame]);
  assert.equal(first, -1, await differsFromCapture(page, first, expected.means));
  assert.equal((await download(page)).name, 'Album.mp4');
}, { inWorker: [recordFrames] }));

/// What a failure says of the first frame that differs from the capture's: every line the page said and its
/// video's status, which name a track that could not be decoded to its end; what the frames were opened with and
/// each track's sound as recordRender saw it; and the band's mean grey around the frame, the page's and, where
/// given, the capture's (`expectedMeans`), which tell a loud frame from a soft one.
async function differsFromCapture(page, frame, expectedMeans = null) {
  if (frame === -1) return 'no frame differs';
  const { opened, tracks, means } = await page.evaluate(() => ({
    opened: window.morvekTestOpened, tracks: window.morvekTestTracks, means: window.morvekTestMeans,
  }));
  const from = Math.max(0, frame - 2);
  const around = (list) => (list ?? []).slice(from, frame + 3).map((mean) => mean.toFixed(1)).join(' ');
  return `frame ${frame} differs from the capture's; the page's lines: ${JSON.stringify(await notes(page))}; `
    + `the video's status: ${await page.textContent('#video-status')}; the frames were opened with `
    + `${JSON.stringify(opened)}; the tracks' sound: ${JSON.stringify(tracks)}; the band's mean grey from frame `
    + `${from}: the page's ${around(means)}${expectedMeans ? `, the capture's ${around(expectedMeans)}` : ''}`;
}

// In the video's worker: the browser's audio decoder hands its sound on in pieces of every size from one
// frame to a few hundred, each after a wait of up to 30 ms, in order and all before its flush ends, as a decoder on a
// loaded machine may; a pseudo-random sequence from a fixed seed, so that every run is the same.
function decodeUnevenly() {
  const Decoder = window.AudioDecoder;
  let seed = 7;
  const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
  const pieces = (data) => {
    const made = [];
    for (let at = 0; at < data.numberOfFrames;) {
      const count = Math.min(data.numberOfFrames - at, 1 + Math.floor(random() * 700));
      const planes = new Float32Array(count * data.numberOfChannels);
      for (let channel = 0; channel < data.numberOfChannels; channel += 1) {
        data.copyTo(planes.subarray(channel * count, (channel + 1) * count),
                    { planeIndex: channel, format: 'f32-planar', frameOffset: at, frameCount: count });
      }
      made.push(new AudioData({ format: 'f32-planar', sampleRate: data.sampleRate, numberOfFrames: count,
                                numberOfChannels: data.numberOfChannels, data: planes,
                                timestamp: data.timestamp + Math.round(at * 1e6 / data.sampleRate) }));
      at += count;
    }
    data.close();
    return made;
  };
  window.AudioDecoder = class extends Decoder {
    constructor(init) {
      let delivered = Promise.resolve();
      super({ ...init, output: (data) => {
        const wait = Math.floor(random() * 30);
        delivered = delivered.then(() => new Promise((resolve) => { setTimeout(resolve, wait); }))
          .then(() => { for (const piece of pieces(data)) init.output(piece); });
      } });
      this.delivered = () => delivered;
    }

    async flush() {
      await super.flush();
      await this.delivered();
    }
  };
  window.AudioDecoder.isConfigSupported = Decoder.isConfigSupported.bind(Decoder);
}

test('the frames depend on the sound alone, not on the pieces the decoder hands it on in nor on when they come',
     () => withPage(async (page) => {
  const files = ['one.mp3', 'two.mp3', 'three.mp3'];
  const expected = captureFigures(files, 'uneven');
  await makeVideo(page, files);
  assert.equal(await waitForVideo(page), 'done');
  const made = await page.evaluate(() => window.morvekTestFrames);
  assert.equal(made.length, expected.hashes.length);
  const first = made.findIndex((hash, frame) => hash !== expected.hashes[frame]);
  assert.equal(first, -1, await differsFromCapture(page, first, expected.means));
}, { inWorker: [recordFrames, decodeUnevenly] }));

test('5.1 sound is mixed down as morvek-capture mixes it, within full scale', () => withPage(async (page) => {
  const expected = captureFigures(['surround.wav'], 'surround');
  await makeVideo(page, 'surround.wav');
  assert.equal(await waitForVideo(page), 'done');
  const made = await page.evaluate(() => window.morvekTestMeans);
  assert.equal(made.length, expected.means.length);
  assertCloseFrames(made, expected.means, 0, made.length);
  // The centre and the surrounds at -3 dB, added into a side unscaled, would be 1.27 times full scale.
  const peak = soundPeak((await download(page)).path);
  assert.ok(peak > 0.3 && peak < 0.9, `the sound peaks at ${peak}`);
}, { inWorker: [recordFrames] }));

test('sound beyond full scale is clipped before the encoder', () => withPage(async (page) => {
  await makeVideo(page, 'float8.wav');
  assert.equal(await waitForVideo(page), 'done');
  const peak = soundPeak((await download(page)).path);
  assert.ok(peak > 0.3 && peak <= kOpusFullScale, `a float WAV at 8 times full scale peaks at ${peak} in the video`);
}));

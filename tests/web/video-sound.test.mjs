// @file video-sound.test.mjs
// @brief The page video's sound before the frames hear it, under node: an MP3's encoder silence as its LAME tag
// gives it, the conversion of the music's rate to the frames' 44100 Hz (a ramp stays a ramp, and pieces of any
// size give what the whole gives), the mix of every usual layout to stereo against FFmpeg's, and the clipping.
// Environment: MORVEK_WEB_DIR (the built page, whose modules import its constants module), MORVEK_WEB_FIXTURES
// (make-fixtures.sh's files).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const pageModule = (name) => import(pathToFileURL(join(process.env.MORVEK_WEB_DIR, name)).href);
const { RateConverter, mixToStereo, mixWeights, withinFullScale } = await pageModule('morvek-video-sound.js');
const { mp3Trim } = await pageModule('morvek-music-trim.js');
const { mp3Frames } = await pageModule('morvek-mp3-stream.js');

const fixture = (name) => join(process.env.MORVEK_WEB_FIXTURES, name);

test('an MP3 from lame is trimmed of its encoder delay and decoder delay, and of its padding', () => {
  // loud.mp3: four seconds at 44100 Hz; lame's delay is 576 frames, the decoder's 529.
  assert.deepEqual(mp3Trim(readFileSync(fixture('loud.mp3'))), { skip: 576 + 529, length: 4 * 44100 });
});

test('files that are no MP3 with a LAME tag are not trimmed', () => {
  for (const name of ['video.wav', 'text.mp3', 'empty.mp3']) assert.equal(mp3Trim(readFileSync(fixture(name))), null, name);
});

/// `bytes` as a stream of pieces of `size` bytes.
function streamOf(bytes, size) {
  return new ReadableStream({
    start(controller) {
      for (let at = 0; at < bytes.length; at += size) controller.enqueue(Uint8Array.from(bytes.subarray(at, at + size)));
      controller.close();
    },
  });
}

/// The frames of the MP3 `bytes` read as a stream of `size`-byte pieces.
async function framesOf(bytes, size) {
  const frames = [];
  for await (const frame of mp3Frames(streamOf(bytes, size), bytes.length)) frames.push(frame);
  return frames;
}

// An MP3 behind an ID3 tag with a picture (first.mp3), one with a Xing tag (one.mp3) and two hours without one
// (long.mp3, MPEG-2.5 at 8 kHz): read as a stream, the frames FFmpeg counts, whatever the size of the pieces.
for (const name of ['one.mp3', 'first.mp3', 'long.mp3']) {
  test(`${name} read as a stream gives FFmpeg's frames, in pieces of any size`, async () => {
    const bytes = readFileSync(fixture(name));
    const counted = Number(execFileSync('ffprobe', ['-v', 'error', '-count_packets', '-select_streams', 'a',
                                                    '-show_entries', 'stream=nb_read_packets', '-of', 'csv=p=0',
                                                    fixture(name)]).toString().trim().replace(/,$/, ''));
    const whole = await framesOf(bytes, bytes.length);
    assert.equal(whole.length, counted);
    // Pieces of a byte and of a few cut every header and tag; the long file is cut less finely, to be quick.
    for (const size of bytes.length < 1e6 ? [1, 7, 4096] : [997, 65536]) {
      const pieces = await framesOf(bytes, size);
      assert.equal(pieces.length, whole.length, `pieces of ${size} bytes`);
      assert.ok(pieces.every((frame, index) => Buffer.from(frame).equals(Buffer.from(whole[index]))),
                `pieces of ${size} bytes give other frames`);
    }
  });
}

const ramp = (count, scale) => Float32Array.from({ length: count }, (_, i) => i * scale);

function convertInPieces(rate, left, right, sizes) {
  const converter = new RateConverter(rate);
  const out = [];
  for (let start = 0, piece = 0; start < left.length; piece += 1) {
    const end = Math.min(left.length, start + sizes[piece % sizes.length]);
    out.push(...converter.convert(left.subarray(start, end), right.subarray(start, end)));
    start = end;
  }
  return [...out, ...converter.finish()];
}

test('at 44100 Hz the sound is only interleaved', () => {
  assert.deepEqual([...new RateConverter(44100).convert(ramp(4, 1), ramp(4, -1))], [0, -0, 1, -1, 2, -2, 3, -3]);
});

for (const rate of [48000, 22050, 8000, 96000]) {
  test(`from ${rate} Hz a ramp stays a ramp, piece by piece as in one`, () => {
    const left = ramp(rate, 1 / rate);      // one second, 0 to 1
    const right = ramp(rate, -1 / rate);
    const converter = new RateConverter(rate);
    const whole = [...converter.convert(left, right), ...converter.finish()];
    assert.equal(whole.length / 2, 44100, 'frames for a second');
    for (let frame = 0; frame < whole.length / 2; frame += 997) {
      const expected = Math.min(frame / 44100, (rate - 1) / rate);  // the last frame is held after the end
      assert.ok(Math.abs(whole[2 * frame] - expected) < 1e-5, `frame ${frame}: ${whole[2 * frame]}`);
      assert.equal(whole[2 * frame + 1], -whole[2 * frame]);
    }
    const pieces = convertInPieces(rate, left, right, [1, 1000, 7, 4096]);
    assert.equal(pieces.length, whole.length);
    for (let i = 0; i < whole.length; i += 1) assert.ok(Math.abs(pieces[i] - whole[i]) < 1e-6, `value ${i}`);
  });
}

// The layouts WebCodecs gives for each count of channels, by FFmpeg's names for them.
const kLayouts = ['mono', 'stereo', '3.0', 'quad', '5.0(side)', '5.1(side)', '6.1', '7.1'];

for (const [index, layout] of kLayouts.entries()) {
  test(`${layout} is mixed to stereo as morvek-capture's swresample mixes it, with rematrix_maxval=1`, () => {
    const channels = index + 1;
    // Each channel at its own level, so that each weight shows in the sum.
    const levels = Array.from({ length: channels }, (_, channel) => 0.5 ** (channel + 1));
    const expression = levels.join('|');
    const raw = execFileSync('ffmpeg', ['-nostdin', '-v', 'error', '-f', 'lavfi',
                                        '-i', `aevalsrc=${expression}:c=${layout}:s=44100:d=0.001`,
                                        '-af', 'aresample=rematrix_maxval=1,aformat=channel_layouts=stereo',
                                        '-f', 'f32le', '-']);
    const expected = new Float32Array(raw.buffer, raw.byteOffset, 2);
    const [left, right] = mixToStereo(levels.map((level) => Float32Array.of(level)), mixWeights(channels));
    assert.ok(Math.abs(left[0] - expected[0]) < 1e-6, `left ${left[0]}, FFmpeg's ${expected[0]}`);
    assert.ok(Math.abs(right[0] - expected[1]) < 1e-6, `right ${right[0]}, FFmpeg's ${expected[1]}`);
  });
}

test('channels at full scale mix to within it, whatever the layout', () => {
  for (let channels = 1; channels <= 8; channels += 1) {
    const [left, right] = mixToStereo(Array.from({ length: channels }, () => Float32Array.of(1)), mixWeights(channels));
    assert.ok(left[0] <= 1 + 1e-6 && right[0] <= 1 + 1e-6, `${channels} channels: ${left[0]}, ${right[0]}`);
  }
});

test('what goes to the encoder is within full scale: beyond it clipped, NaN silent', () => {
  assert.deepEqual([...withinFullScale(Float32Array.of(8, -8, 0.5, -1, NaN, Infinity, -Infinity))],
                   [1, -1, 0.5, -1, 0, 1, -1]);
});
